#include "services/kkt/outcomeresolver.h"

#include "devices/kkt/tasks/baseselltask.h"
#include "devices/kkt/tasks/cashintask.h"
#include "devices/kkt/tasks/cashouttask.h"
#include "devices/kkt/tasks/customtask.h"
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

// One position of the task against the register's: the same name (or the
// register's cut to its width), quantity and sum.
bool sameLine(const LastDocument::Line& ours, const LastDocument::Line& theirs)
{
    // A register prints a name to its width: a cut name of some length is the same name.
    constexpr qsizetype ShortestCut = 16;
    const bool name = ours.name == theirs.name
                      || (theirs.name.size() >= ShortestCut && ours.name.startsWith(theirs.name));
    return name && ours.quantity == theirs.quantity && ours.amount == theirs.amount;
}

// What comparing the task with the register's document found.
struct Match
{
    bool differs = false;     // something both tell differs
    bool kindOrTotal = false; // its type or total was compared (and agrees)
    bool named = false;       // its positions were compared (and agree)
};

Match matchOf(const OutcomeResolver::Expected& expected, const LastDocument& last)
{
    Match match;
    if (!expected.documentType.isEmpty() && !last.documentType.isEmpty()) {
        match.kindOrTotal = true;
        match.differs = match.differs || expected.documentType != last.documentType;
    }
    if (expected.total >= 0 && last.total >= 0) {
        match.kindOrTotal = true;
        match.differs = match.differs || expected.total != last.total;
    }
    if (!expected.lines.isEmpty() && !last.lines.isEmpty()) {
        match.named = true;
        bool same = expected.lines.size() == last.lines.size();
        for (qsizetype at = 0; same && at < expected.lines.size(); ++at)
            same = sameLine(expected.lines.at(at), last.lines.at(at));
        match.differs = match.differs || !same;
    }
    if (expected.nonCash >= 0 && last.nonCash >= 0)
        match.differs = match.differs || expected.nonCash != last.nonCash;
    if (!expected.operatorName.isEmpty() && !last.operatorName.isEmpty())
        match.differs = match.differs || expected.operatorName.simplified() != last.operatorName.simplified();
    return match;
}

bool isReceiptType(const QString& type)
{
    return type == LastDocument::Sell || type == LastDocument::SellReturn || type == LastDocument::SellCorrection
           || type == LastDocument::SellReturnCorrection;
}

// A receipt or a cash movement stands for money of its own: another
// terminal's of the same type and total is no outcome of this task. A shift's
// opening or closing is the register's state, whoever asked for it.
bool needsName(const OutcomeResolver::Expected& expected)
{
    return expected.documentType != LastDocument::OpenShift && expected.documentType != LastDocument::CloseShift;
}

} // namespace

OutcomeResolver::Decision OutcomeResolver::decide(const Expected& expected, qint64 before, const LastDocument* last,
                                                  bool storedElsewhere, Request request)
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
    if (last->documentNumber == before) {
        // The question proves it only where the register answers its link in
        // order. A receipt of ours that the question found open and the driver
        // cancelled proves nothing more: its closing command may still be on
        // its way over a connection of its own and close the receipt sent
        // again in its place.
        return request == Request::Over ? Decision{Verdict::SendAgain, Reason::NotMade} : check(Reason::MayStillRun);
    }
    if (last->documentNumber < before)
        return check(Reason::CounterBack);
    if (last->documentNumber > before + 1)
        return check(Reason::MoreDocuments);
    // Exactly one document since the send. It is the task's only when what
    // can be compared agrees, and for a receipt or a cash movement when it
    // names this sale: another terminal may share the register and make one
    // of the same content.
    const Match match = matchOf(expected, *last);
    if (match.differs)
        return check(Reason::OtherDocument);
    if (!match.kindOrTotal && !match.named)
        return check(Reason::ContentUnknown);
    if (needsName(expected)) {
        // A register that tells every requisite of the document tells its
        // sale's mark, or that it carries none.
        const bool marked = !expected.saleMark.isEmpty() || !last->saleMark.isEmpty();
        if (!last->marksRead || !marked)
            return check(match.named ? Reason::NotNamed : Reason::KindAndTotalOnly);
        if (last->saleMark != expected.saleMark)
            return check(Reason::OtherSale);
    }
    if (storedElsewhere)
        return check(Reason::StoredElsewhere);
    return {Verdict::Attach, Reason::Made};
}

bool OutcomeResolver::names(const Expected& expected, const LastDocument& document)
{
    const Match match = matchOf(expected, document);
    return !expected.saleMark.isEmpty() && document.marksRead && document.saleMark == expected.saleMark
           && !match.differs;
}

OutcomeResolver::Decision OutcomeResolver::decideAmong(const Expected& expected, qint64 before,
                                                       const LastDocument* last,
                                                       const QHash<qint64, LastDocument>& documents, Request request,
                                                       qint64* chosen)
{
    const Decision single = decide(expected, before, last, false, request);
    // One document or none since the send, or one open: as decide.
    if (!last || last->openDocument == 1 || !last->knowsNumber() || before < 0 || last->documentNumber <= before + 1
        || expected.saleMark.isEmpty())
        return single;
    qint64 found = -1;
    int named = 0;
    for (qint64 number = before + 1; number <= last->documentNumber; ++number) {
        const LastDocument* document = number == last->documentNumber ? last : nullptr;
        const auto read = documents.constFind(number);
        if (read != documents.constEnd())
            document = &*read;
        // A document not read back: the task's may be that one.
        if (!document)
            return single;
        if (names(expected, *document)) {
            ++named;
            found = number;
        }
    }
    if (named > 1)
        return check(Reason::SeveralNamed);
    if (named == 0)
        return check(Reason::NoneNamed);
    if (chosen)
        *chosen = found;
    return {Verdict::Attach, Reason::Made};
}

QString OutcomeResolver::documentTypeOfFiscal(const QString& fiscalType)
{
    return isReceiptType(fiscalType) ? fiscalType : QString();
}

OutcomeResolver::Expected OutcomeResolver::expectedOf(const ITask* task, const TaskContext& context)
{
    Expected expected;
    // The receipt's own total, as the sale service stated it, over any reckoning here.
    expected.total = context.total;
    if (!task)
        return expected;
    switch (task->type) {
    case Sell: {
        const auto* receipt = static_cast<const BaseSellTask*>(task);
        expected.documentType = documentTypeOf(receipt->operation());
        if (expected.total < 0)
            expected.total = receipt->positionsTotal();
        expected.lines = LastDocument::linesOf(*receipt);
        expected.nonCash = LastDocument::nonCashOf(*receipt);
        expected.operatorName = receipt->operatorName.simplified();
        expected.saleMark = receipt->saleMark;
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
    default: {
        // A repetition of a receipt (a custom task) makes the receipt's
        // document: its body is the receipt in the first maker's form.
        expected.documentType = documentTypeOfFiscal(context.fiscalType);
        if (task->type == Custom && !expected.documentType.isEmpty()) {
            const QJsonObject body = static_cast<const CustomTask*>(task)->body;
            expected.lines = LastDocument::linesOfTask(body);
            expected.nonCash = LastDocument::nonCashOfTask(body);
            expected.operatorName =
                body.value(QStringLiteral("operator")).toObject().value(QStringLiteral("name")).toString().simplified();
            expected.saleMark = LastDocument::saleMarkOfTask(body);
        }
        break;
    }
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
    case Reason::MayStillRun:
        return KktTexts::tr(KktTexts::ReasonMayStillRun);
    case Reason::KindAndTotalOnly:
        return KktTexts::tr(KktTexts::ReasonKindAndTotalOnly);
    case Reason::ContentUnknown:
        return KktTexts::tr(KktTexts::ReasonContentUnknown);
    case Reason::OtherSale:
        return KktTexts::tr(KktTexts::ReasonOtherSale);
    case Reason::NotNamed:
        return KktTexts::tr(KktTexts::ReasonNotNamed);
    case Reason::NoneNamed:
        return KktTexts::tr(KktTexts::ReasonNoneNamed);
    case Reason::SeveralNamed:
        return KktTexts::tr(KktTexts::ReasonSeveralNamed);
    }
    return {};
}

bool OutcomeResolver::asksForDocument(Reason reason)
{
    switch (reason) {
    case Reason::NoAnswer:
    case Reason::NoCounter:
    case Reason::CounterUnknown:
    case Reason::MayStillRun:
    case Reason::MoreDocuments:
    case Reason::KindAndTotalOnly:
    case Reason::ContentUnknown:
    case Reason::NotNamed:
    case Reason::NoneNamed:
    case Reason::SeveralNamed:
        return true;
    default:
        return false;
    }
}

QString OutcomeResolver::lookForText(Reason reason)
{
    // A request that may reach the register later: the person is told so,
    // and to look before the task is done again.
    return KktTexts::tr(reason == Reason::MayStillRun ? KktTexts::LookForLateDocument : KktTexts::LookForDocument);
}

} // namespace Kkt
