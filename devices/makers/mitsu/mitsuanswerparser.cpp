#include "devices/makers/mitsu/mitsuanswerparser.h"

#include "devices/kkt/fiscalparamsparser.h"
#include "devices/makers/mitsu/mitsucommands.h"

#include <QDateTime>
#include <QJsonObject>

namespace Mitsu {

KktFiscalResult AnswerParser::parse(const QJsonObject& answer)
{
    KktFiscalResult result;
    result.documentDateTime = QDateTime::currentSecsSinceEpoch();
    QString text = answer.value(QStringLiteral("xml")).toString();
    text.replace(QLatin1String("''"), QLatin1String("'"));
    for (QString part : text.split(QChar(0x03), Qt::SkipEmptyParts)) {
        if (!part.isEmpty() && part.back().unicode() <= 31)
            part.chop(1);
        part = part.trimmed();
        if (part.isEmpty() || !part.contains(QLatin1String("<OK CHECK=")))
            continue;
        // Only the element of the answer that made the receipt is read.
        part = part.mid(part.indexOf(QLatin1String("<OK CHECK=")));
        part = part.left(part.indexOf(QLatin1Char('>')) + 1);
        result.receiptNumber = number(attributeValue(QStringLiteral("CHECK"), part));
        result.total = Kkt::hundredthsOfUnits(attributeValue(QStringLiteral("TOTAL"), part).toDouble());
        result.documentNumber = number(attributeValue(QStringLiteral("FD"), part));
        result.documentSign = attributeValue(QStringLiteral("FP"), part);
        result.shiftNumber = number(attributeValue(QStringLiteral("SHIFT"), part));
        const QString date = attributeValue(QStringLiteral("DATE"), part);
        const QString time = attributeValue(QStringLiteral("TIME"), part);
        if (!date.isEmpty() && !time.isEmpty()) {
            const QString stamp = date + QLatin1Char(' ') + time;
            QDateTime at = QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (!at.isValid())
                at = QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd HH:mm"));
            if (at.isValid())
                result.documentDateTime = at.toSecsSinceEpoch();
        }
        break;
    }
    return result;
}

} // namespace Mitsu
