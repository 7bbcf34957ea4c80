// What the fiscal register service makes of a task whose answer never came,
// from the register's last document and the counter recorded at the send:
// attach the register's document, send the task once more, or have a person
// check the register. A counter recorded too low, an open document, a
// document that is not the task's never send the task again.

#include <gtest/gtest.h>

#include "devices/kkt/tasks/cashintask.h"
#include "devices/kkt/tasks/customtask.h"
#include "devices/kkt/tasks/openshifttask.h"
#include "devices/kkt/tasks/selltaskitem.h"
#include "devices/kkt/tasks/xreporttask.h"
#include "services/kkt/outcomeresolver.h"
#include "services/kkt/printkktreceipt.h"
#include "services/kkt/selltask.h"

#include <QJsonObject>

#include <optional>

namespace {

using Resolver = Kkt::OutcomeResolver;
using Verdict = Resolver::Verdict;
using Reason = Resolver::Reason;
using Document = Kkt::LastDocument;

// The register's last document: number, type, total, open flag.
Document document(qint64 number, const QString& type = Document::Sell, qint64 total = 85000, int open = 0)
{
    Document last;
    last.documentNumber = number;
    last.documentType = type;
    last.total = total;
    last.openDocument = open;
    return last;
}

TEST(OutcomeResolver, DecidesFromTheRegistersLastDocumentAndTheCounterBeforeTheSend)
{
    const Resolver::Expected sale{Document::Sell, 85000};
    const Resolver::Expected custom{QString(), -1};
    const struct
    {
        const char* name;
        Resolver::Expected expected;
        qint64 before;
        std::optional<Document> last; // none: the register did not answer
        bool storedElsewhere;
        Verdict verdict;
        Reason reason;
    } cases[] = {
        {"made it", sale, 41, document(42), false, Verdict::Attach, Reason::Made},
        {"never got it", sale, 42, document(42), false, Verdict::SendAgain, Reason::NotMade},
        {"never got it, first document", sale, 0, document(0, QString(), -1), false, Verdict::SendAgain, Reason::NotMade},
        {"no answer", sale, 41, std::nullopt, false, Verdict::Check, Reason::NoAnswer},
        {"document open", sale, 42, document(42, Document::Sell, 85000, 1), false, Verdict::Check,
         Reason::OpenDocument},
        {"document open after one made", sale, 41, document(42, Document::Sell, 85000, 1), false, Verdict::Check,
         Reason::OpenDocument},
        {"no counter told", sale, 41, document(-1), false, Verdict::Check, Reason::NoCounter},
        {"counter before not known", sale, -1, document(42), false, Verdict::Check, Reason::CounterUnknown},
        // A counter recorded too low never proves that nothing was made.
        {"counter recorded too low", sale, 40, document(42), false, Verdict::Check, Reason::MoreDocuments},
        {"counter went back", sale, 43, document(42), false, Verdict::Check, Reason::CounterBack},
        {"another type", sale, 41, document(42, Document::SellReturn), false, Verdict::Check, Reason::OtherDocument},
        {"another total", sale, 41, document(42, Document::Sell, 85005), false, Verdict::Check, Reason::OtherDocument},
        {"type not told, total agrees", sale, 41, document(42, QString(), 85000), false, Verdict::Attach, Reason::Made},
        {"nothing to compare", custom, 41, document(42, QString(), -1), false, Verdict::Check, Reason::OtherDocument},
        {"custom task, one document came", custom, 41, document(42), false, Verdict::Check, Reason::OtherDocument},
        {"custom task never got", custom, 42, document(42), false, Verdict::SendAgain, Reason::NotMade},
        {"stored for another task", sale, 41, document(42), true, Verdict::Check, Reason::StoredElsewhere},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Resolver::Decision decision = Resolver::decide(c.expected, c.before, c.last ? &*c.last : nullptr,
                                                             c.storedElsewhere);
        EXPECT_EQ(int(decision.verdict), int(c.verdict));
        EXPECT_EQ(int(decision.reason), int(c.reason));
        EXPECT_FALSE(Resolver::reasonText(decision.reason).isEmpty());
    }
}

TEST(OutcomeResolver, TellsWhatATaskMakesOnTheRegister)
{
    Kkt::PrintKktReceipt receipt;
    receipt.type = QStringLiteral("return");
    receipt.correction = true;
    auto* item = new Kkt::SellTaskItem;
    item->amount = 12345;
    receipt.items << item;
    const Kkt::SellTask returned(receipt);
    const Kkt::CashInTask deposit{500, QString(), QString()};
    const Kkt::OpenShiftTask opening{QString(), QString()};
    const Kkt::XReportTask report{QString(), QString()};
    const Kkt::CustomTask repeated(QString(), QJsonObject{{"type", "sell"}});
    const struct
    {
        const char* name;
        const Kkt::ITask* task;
        QJsonObject context;
        QString type;
        qint64 total;
    } cases[] = {
        {"a return correction by its positions", &returned, {}, Document::SellReturnCorrection, 12345},
        {"the receipt's own total", &returned, {{"total", 12300}}, Document::SellReturnCorrection, 12300},
        {"a deposit", &deposit, {}, Document::CashIn, 500},
        {"a shift opening", &opening, {}, Document::OpenShift, -1},
        {"an X report", &report, {}, QString(), -1},
        {"a repeated sale", &repeated, {{"fiscal_type", "sell"}, {"total", 85000}}, Document::Sell, 85000},
        {"a repeated purchase", &repeated, {{"fiscal_type", "buy"}}, QString(), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Resolver::Expected expected = Resolver::expectedOf(c.task, c.context);
        EXPECT_EQ(expected.documentType, c.type);
        EXPECT_EQ(expected.total, c.total);
    }
}

} // namespace
