#include "services/kkt/answerparsers.h"

#include "devices/makers/kassatka/kassatkaanswereparser.h"
#include "devices/makers/mitsu/mitsuanswerparser.h"
#include "devices/makers/orbek/orbekanswereparser.h"
#include "devices/makers/rrelectro/rrelectroanswereparser.h"

#include <QJsonValue>

#include <cmath>

namespace Kkt {

namespace {

// A whole positive number of the value (a JSON number or a text of digits), or -1.
qint64 positive(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        return number >= 1 && number < 9e18 && number == std::floor(number) ? qint64(number) : -1;
    }
    bool ok = false;
    const qint64 digits = value.toString().trimmed().toLongLong(&ok);
    return ok && digits >= 1 ? digits : -1;
}

} // namespace

std::unique_ptr<IKktAnswereParser> answerParserOf(int family)
{
    switch (family) {
    case 0:
        return std::make_unique<OrbekAnswereParser>();
    case 1:
        return std::make_unique<KassatkaAnswereParser>();
    case 2:
        return std::make_unique<RRElectroAnswereParser>();
    default:
        return std::make_unique<Mitsu::AnswerParser>();
    }
}

DocumentMarks documentMarksOf(int family, const QJsonObject& answer)
{
    if (answer.isEmpty())
        return {};
    switch (family) {
    case 0:
    case 2: {
        const QJsonObject params = answer.value(QStringLiteral("fiscalParams")).toObject();
        return {positive(params.value(QStringLiteral("fiscalDocumentNumber"))),
                !params.value(QStringLiteral("fiscalDocumentSign")).toString().isEmpty()};
    }
    case 1:
        return {positive(answer.value(QStringLiteral("FiscalDocNumber"))),
                positive(answer.value(QStringLiteral("FiscalSign"))) > 0};
    default: {
        // A text command's answer: read as the record reads it.
        const KktFiscalResult fiscal = answerParserOf(family)->parse(answer);
        return {fiscal.documentNumber > 0 ? fiscal.documentNumber : -1, !fiscal.documentSign.isEmpty()};
    }
    }
}

} // namespace Kkt
