#include "devices/makers/kassatka/kassatkaanswereparser.h"

#include <QDateTime>
#include <QJsonObject>

#include <cmath>

namespace {

int number(const QJsonObject& object, const char* name)
{
    return object.value(QLatin1String(name)).toInt();
}

// A JSON number or a text of digits as a 64-bit number; anything else is 0.
qint64 sign(const QJsonValue& value)
{
    if (value.isDouble())
        return qint64(value.toDouble());
    bool ok = false;
    const qint64 digits = value.toString().trimmed().toLongLong(&ok);
    return ok ? digits : 0;
}

} // namespace

KktFiscalResult KassatkaAnswereParser::parse(const QJsonObject& answer)
{
    const QJsonObject stamp = answer.value(QStringLiteral("Date")).toObject();
    const QJsonObject date = stamp.value(QStringLiteral("Date")).toObject();
    const QJsonObject time = stamp.value(QStringLiteral("Time")).toObject();
    const QDateTime at(QDate(2000 + number(date, "Year"), number(date, "Month"), number(date, "Day")),
                       QTime(number(time, "Hour"), number(time, "Minute"), number(time, "Second")), Qt::UTC);
    KktFiscalResult result;
    result.documentDateTime = at.isValid() ? at.toSecsSinceEpoch() : 0;
    result.documentNumber = number(answer, "FiscalDocNumber");
    result.documentSign = QString::number(sign(answer.value(QStringLiteral("FiscalSign"))));
    result.receiptNumber = 0;
    // The register counts in kopecks, the hundredths the result holds.
    result.total = std::round(answer.value(QStringLiteral("GrandTotal")).toDouble());
    result.shiftNumber = number(answer, "TurnNumber");
    return result;
}
