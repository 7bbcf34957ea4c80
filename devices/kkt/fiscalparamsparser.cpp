#include "devices/kkt/fiscalparamsparser.h"

#include <QDateTime>
#include <QJsonObject>

#include <cmath>

namespace Kkt {

double hundredthsOfUnits(double units)
{
    // From the decimal text of the value (the register states decimals), so
    // that 123.455 (a binary 123.45499...) gives 12346, never 12345.
    if (!std::isfinite(units))
        return 0;
    // Far beyond any register's sums (and beyond what the decimal digits
    // below can hold in 64 bits): the plain product, rounded.
    if (std::fabs(units) >= 1e12)
        return std::isfinite(units * 100) ? std::round(units * 100) : 0;
    const QString text = QString::number(std::fabs(units), 'f', 6);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const qint64 whole = text.left(point).toLongLong();
    const QString fraction = text.mid(point + 1);
    qint64 hundredths = whole * 100 + fraction.left(2).toLongLong();
    if (fraction.at(2) >= QLatin1Char('5'))
        ++hundredths;
    return double(units < 0 ? -hundredths : hundredths);
}

DocumentMarks FiscalParamsParser::marksOf(const QJsonObject& answer)
{
    if (answer.isEmpty())
        return {};
    const QJsonObject params = answer.value(QStringLiteral("fiscalParams")).toObject();
    return {DocumentMarks::positive(params.value(QStringLiteral("fiscalDocumentNumber"))),
            !params.value(QStringLiteral("fiscalDocumentSign")).toString().isEmpty()};
}

KktFiscalResult FiscalParamsParser::parse(const QJsonObject& answer)
{
    const QJsonObject params = answer.value(QStringLiteral("fiscalParams")).toObject();
    KktFiscalResult result;
    const QDateTime at = QDateTime::fromString(params.value(QStringLiteral("fiscalDocumentDateTime")).toString(), Qt::ISODate);
    result.documentDateTime = at.isValid() ? at.toSecsSinceEpoch() : 0;
    result.documentNumber = params.value(QStringLiteral("fiscalDocumentNumber")).toInt();
    result.documentSign = params.value(QStringLiteral("fiscalDocumentSign")).toString();
    result.receiptNumber = params.value(QStringLiteral("fiscalReceiptNumber")).toInt();
    result.total = hundredthsOfUnits(params.value(QStringLiteral("total")).toDouble());
    result.shiftNumber = params.value(QStringLiteral("shiftNumber")).toInt();
    return result;
}

} // namespace Kkt
