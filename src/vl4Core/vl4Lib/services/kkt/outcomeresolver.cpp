#include "services/kkt/outcomeresolver.h"

#include "devices/kkt/tasks/baseselltask.h"
#include "devices/kkt/tasks/cashintask.h"
#include "devices/kkt/tasks/cashouttask.h"
#include "services/kkt/kkttexts.h"

namespace Kkt {

namespace {

using Reason = OutcomeResolver::Reason;
using Verdict = OutcomeResolver::Verdict;

OutcomeResolver::Decision check(Reason reason)
{
    return {Verdict::Check, reason};
}

// The LastDocument type of a receipt's operation; empty for a purchase.
QString documentTypeOf(BaseSellTask::Operation operation)
{
    switch (operation) {
    case BaseSellTask::Sale:
        return LastDocument::Sell;
    case BaseSellTask::SaleCorrection:
        return LastDocument::SellCorrection;
    case BaseSellTask::SaleReturn:
        return LastDocument::SellReturn;
    case BaseSellTask::SaleReturnCorrection:
        return LastDocument::SellReturnCorrection;
    default:
        return {};
    }
}

} // namespace

OutcomeResolver::Decision OutcomeResolver::decide(const Expected& expected, qint64 before, const LastDocument* last,
                                                  bool storedElsewhere)
{
    if (!last)
        return check(Reason::NoAnswer);
    // A document begun and not closed: whether it becomes the task's is the
    // register's (or its driver's) business, never a guess of ours.
    if (last->openDocument == 1)
        return check(Reason::OpenDocument);
    if (!last->knowsNumber())
        return check(Reason::NoCounter);
    if (before < 0)
        return check(Reason::CounterUnknown);
    if (last->documentNumber == before)
        return {Verdict::SendAgain, Reason::NotMade};
    if (last->documentNumber < before)
        return check(Reason::CounterBack);
    if (last->documentNumber > before + 1)
        return check(Reason::MoreDocuments);
    // Exactly one document since the send. It is the task's only when what
    // can be compared agrees and something could be compared at all: another
    // terminal may share the register.
    const bool typeKnown = !expected.documentType.isEmpty() && !last->documentType.isEmpty();
    const bool totalKnown = expected.total >= 0 && last->total >= 0;
    if ((typeKnown && expected.documentType != last->documentType) || (totalKnown && expected.total != last->total)
        || (!typeKnown && !totalKnown))
        return check(Reason::OtherDocument);
    if (storedElsewhere)
        return check(Reason::StoredElsewhere);
    return {Verdict::Attach, Reason::Made};
}

QString OutcomeResolver::documentTypeOfFiscal(const QString& fiscalType)
{
    for (const QString& type : {LastDocument::Sell, LastDocument::SellReturn, LastDocument::SellCorrection,
                                LastDocument::SellReturnCorrection}) {
        if (fiscalType == type)
            return type;
    }
    return {};
}

OutcomeResolver::Expected OutcomeResolver::expectedOf(const ITask* task, const QJsonObject& context)
{
    Expected expected;
    // The receipt's own total, as the sale service stated it, over any reckoning here.
    expected.total = qint64(context.value(QStringLiteral("total")).toDouble(-1));
    if (!task)
        return expected;
    switch (task->type) {
    case Sell: {
        const auto* receipt = static_cast<const BaseSellTask*>(task);
        expected.documentType = documentTypeOf(receipt->operation());
        if (expected.total < 0)
            expected.total = receipt->positionsTotal();
        break;
    }
    case CashIn:
        expected.documentType = LastDocument::CashIn;
        expected.total = static_cast<const CashInTask*>(task)->sum;
        break;
    case CashOut:
        expected.documentType = LastDocument::CashOut;
        expected.total = static_cast<const CashOutTask*>(task)->sum;
        break;
    case OpenShift:
        expected.documentType = LastDocument::OpenShift;
        break;
    case CloseShift:
        expected.documentType = LastDocument::CloseShift;
        break;
    default:
        // A repetition of a receipt (a custom task) makes the receipt's document.
        expected.documentType = documentTypeOfFiscal(context.value(QStringLiteral("fiscal_type")).toString());
        break;
    }
    return expected;
}

QString OutcomeResolver::reasonText(Reason reason)
{
    switch (reason) {
    case Reason::Made:
        return KktTexts::tr(KktTexts::ReasonMade);
    case Reason::NotMade:
        return KktTexts::tr(KktTexts::ReasonNotMade);
    case Reason::NoAnswer:
        return KktTexts::tr(KktTexts::ReasonNoAnswer);
    case Reason::OpenDocument:
        return KktTexts::tr(KktTexts::ReasonOpenDocument);
    case Reason::NoCounter:
        return KktTexts::tr(KktTexts::ReasonNoCounter);
    case Reason::CounterUnknown:
        return KktTexts::tr(KktTexts::ReasonCounterUnknown);
    case Reason::CounterBack:
        return KktTexts::tr(KktTexts::ReasonCounterBack);
    case Reason::MoreDocuments:
        return KktTexts::tr(KktTexts::ReasonMoreDocuments);
    case Reason::OtherDocument:
        return KktTexts::tr(KktTexts::ReasonOtherDocument);
    case Reason::StoredElsewhere:
        return KktTexts::tr(KktTexts::ReasonStoredElsewhere);
    }
    return {};
}

} // namespace Kkt
