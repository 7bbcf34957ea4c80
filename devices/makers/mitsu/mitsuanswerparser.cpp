#include "devices/makers/mitsu/mitsuanswerparser.h"

#include "devices/kkt/fiscalparamsparser.h"

#include <QDateTime>
#include <QJsonObject>
#include <QXmlStreamReader>

namespace Mitsu {

KktFiscalResult AnswerParser::parse(const QJsonObject& answer)
{
    KktFiscalResult result;
    const QString xml = answer.value(QStringLiteral("xml")).toString();
    if (!xml.contains(QLatin1String("<OK CHECK=")))
        return result;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != QLatin1String("OK"))
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        result.receiptNumber = attributes.value(QLatin1String("CHECK")).toInt();
        result.total = Kkt::hundredthsOfUnits(attributes.value(QLatin1String("TOTAL")).toDouble());
        result.documentNumber = attributes.value(QLatin1String("FD")).toInt();
        result.documentSign = attributes.value(QLatin1String("FP")).toString();
        const QString stamp = attributes.value(QLatin1String("DATE")).toString() + QLatin1Char(' ')
                              + attributes.value(QLatin1String("TIME")).toString();
        QDateTime at = QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!at.isValid())
            at = QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd HH:mm"));
        result.documentDateTime = at.isValid() ? at.toSecsSinceEpoch() : 0;
        break;
    }
    return result;
}

} // namespace Mitsu
