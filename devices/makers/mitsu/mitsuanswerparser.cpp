#include "devices/makers/mitsu/mitsuanswerparser.h"

#include "devices/kkt/fiscalparamsparser.h"
#include "devices/kkt/registernumbers.h"
#include "devices/makers/mitsu/mitsucommands.h"

#include <QDateTime>
#include <QJsonObject>
#include <QRegularExpression>

namespace Mitsu {

namespace {

// The element of the answer that made a receipt, and the fields read from it.
struct ReceiptElement
{
    QString element;
    KktFiscalResult fields;
};

std::optional<ReceiptElement> receiptElement(QString text)
{
    for (QString part : text.split(QChar(0x03), Qt::SkipEmptyParts)) {
        if (!part.isEmpty() && part.back().unicode() <= 31)
            part.chop(1);
        part = part.trimmed();
        if (part.isEmpty() || !part.contains(QLatin1String("<OK CHECK=")))
            continue;
        // Only the element of the answer that made the receipt is read.
        part = part.mid(part.indexOf(QLatin1String("<OK CHECK=")));
        part = part.left(part.indexOf(QLatin1Char('>')) + 1);
        ReceiptElement read{part, {}};
        KktFiscalResult& result = read.fields;
        result.documentDateTime = QDateTime::currentSecsSinceEpoch();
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
        return read;
    }
    return std::nullopt;
}

} // namespace

Kkt::DocumentMarks AnswerParser::marksOf(const QJsonObject& answer)
{
    if (answer.isEmpty())
        return {};
    const KktFiscalResult fiscal = AnswerParser().parse(answer);
    return {fiscal.documentNumber > 0 ? fiscal.documentNumber : -1, !fiscal.documentSign.isEmpty()};
}

KktFiscalResult AnswerParser::parse(const QJsonObject& answer)
{
    QString text = answer.value(QStringLiteral("xml")).toString();
    text.replace(QLatin1String("''"), QLatin1String("'"));
    if (const std::optional<ReceiptElement> read = receiptElement(text))
        return read->fields;
    KktFiscalResult none;
    none.documentDateTime = QDateTime::currentSecsSinceEpoch();
    return none;
}

std::optional<KktFiscalResult> AnswerParser::receiptOf(const QString& text)
{
    const std::optional<ReceiptElement> read = receiptElement(text);
    if (!read)
        return std::nullopt;
    const QString& element = read->element;
    const bool readable = Kkt::wholeNumber(attributeValue(QStringLiteral("CHECK"), element)) > 0
                          && Kkt::documentNumber(Kkt::wholeNumber(attributeValue(QStringLiteral("FD"), element))) > 0
                          && !Kkt::fiscalSign(attributeValue(QStringLiteral("FP"), element)).isEmpty()
                          && kopecksOf(attributeValue(QStringLiteral("TOTAL"), element)) >= 0;
    if (!readable)
        return std::nullopt;
    return read->fields;
}

qint64 AnswerParser::kopecksOf(const QString& total)
{
    static const QRegularExpression sum(QStringLiteral("^\\d{1,13}(\\.\\d{1,2})?$"));
    return sum.match(total).hasMatch() ? qint64(Kkt::hundredthsOfUnits(total.toDouble())) : -1;
}

} // namespace Mitsu
