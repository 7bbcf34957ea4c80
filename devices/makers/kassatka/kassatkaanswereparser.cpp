#include "devices/makers/kassatka/kassatkaanswereparser.h"

#include "devices/kkt/fiscalparamsparser.h"

#include <QDateTime>
#include <QJsonObject>

KktFiscalResult KassatkaAnswereParser::parse(const QJsonObject& answer)
{
    const QJsonObject date = answer.value(QStringLiteral("Date")).toObject();
    const QJsonObject time = answer.value(QStringLiteral("Time")).toObject();
    const QDateTime at(QDate(date.value(QStringLiteral("Year")).toInt(), date.value(QStringLiteral("Month")).toInt(),
                             date.value(QStringLiteral("Day")).toInt()),
                       QTime(time.value(QStringLiteral("Hour")).toInt(), time.value(QStringLiteral("Minute")).toInt(),
                             time.value(QStringLiteral("Second")).toInt()));
    KktFiscalResult result;
    result.documentDateTime = at.isValid() ? at.toSecsSinceEpoch() : 0;
    result.documentNumber = answer.value(QStringLiteral("FiscalDocNumber")).toInt();
    result.documentSign = answer.value(QStringLiteral("FiscalSign")).toVariant().toString();
    result.total = Kkt::hundredthsOfUnits(answer.value(QStringLiteral("GrandTotal")).toDouble());
    result.shiftNumber = answer.value(QStringLiteral("TurnNumber")).toInt();
    return result;
}
