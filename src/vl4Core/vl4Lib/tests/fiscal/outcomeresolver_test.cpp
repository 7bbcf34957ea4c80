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

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace {

using Resolver = Kkt::OutcomeResolver;
using Verdict = Resolver::Verdict;
using Reason = Resolver::Reason;
using Document = Kkt::LastDocument;

using Line = Document::Line;
using Request = Resolver::Request;

const QList<Line> Lines{{QStringLiteral("Борщ"), 2000, 50000}, {QStringLiteral("Хлеб"), 1000, 35000}};
// Another terminal's receipt of the same total.
const QList<Line> OtherLines{{QStringLiteral("Солянка"), 1000, 85000}};

// The register's last document: number, type, total, open flag, positions.
Document document(qint64 number, const QString& type = Document::Sell, qint64 total = 85000, int open = 0,
                  const QList<Line>& lines = Lines)
{
    Document last;
    last.documentNumber = number;
    last.documentType = type;
    last.total = total;
    last.openDocument = open;
    last.lines = lines;
    return last;
}

// The register tells only the document's type and total.
Document bare(qint64 number, const QString& type = Document::Sell, qint64 total = 85000)
{
    return document(number, type, total, 0, {});
}

Document with(Document last, qint64 nonCash, const QString& cashier)
{
    last.nonCash = nonCash;
    last.operatorName = cashier;
    return last;
}

// This terminal's sale's mark, and another sale's.
const QString Mark = QStringLiteral("6f1c0a52-3a4e-4b0e-9a51-2d6c8e0b7a11");
const QString OtherMark = QStringLiteral("0b3e9d27-8c1f-4e52-a7d4-91f0c6e2b358");

// A register that reads the document back whole tells the sale's mark it
// carries (an empty one: none).
Document marked(Document last, const QString& mark = Mark)
{
    last.marksRead = true;
    last.saleMark = mark;
    return last;
}

// The driver cancelled a receipt of ours left open before the register told.
Document cancelledOpen(Document last)
{
    last.cancelledOpen = true;
    return last;
}

Resolver::Expected withMark(Resolver::Expected expected, const QString& mark = Mark)
{
    expected.saleMark = mark;
    return expected;
}

TEST(OutcomeResolver, DecidesFromTheRegistersLastDocumentAndTheCounterBeforeTheSend)
{
    const Resolver::Expected sale{Document::Sell, 85000, Lines, 35000, QStringLiteral("Иванова"), Mark};
    // A task stored before sales carried a mark.
    const Resolver::Expected unmarked{Document::Sell, 85000, Lines, 35000, QStringLiteral("Иванова"), QString()};
    const Document identical = with(document(42), 35000, QStringLiteral("Иванова"));
    const Resolver::Expected custom{QString(), -1, {}, -1, {}, {}};
    const Resolver::Expected opening{Document::OpenShift, -1, {}, -1, {}, {}};
    const Resolver::Expected deposit{Document::CashIn, 500, {}, -1, {}, {}};
    const QList<Line> cut{{QStringLiteral("Борщ с говядиной и сметаной по-домашнему"), 1000, 85000}};
    const Resolver::Expected longName = withMark({Document::Sell, 85000, cut, -1, {}, {}});
    const QList<Line> cutByRegister{{QStringLiteral("Борщ с говядиной и сме"), 1000, 85000}};
    const QList<Line> cutShort{{QStringLiteral("Борщ"), 1000, 85000}};
    const struct
    {
        const char* name;
        Resolver::Expected expected;
        qint64 before;
        std::optional<Document> last; // none: the register did not answer
        bool storedElsewhere;
        Request request;
        Verdict verdict;
        Reason reason;
    } cases[] = {
        {"made it", sale, 41, marked(document(42)), false, Request::Over, Verdict::Attach, Reason::Made},
        {"made it, payments and cashier agree", sale, 41, marked(identical), false, Request::Over, Verdict::Attach,
         Reason::Made},
        {"never got it", sale, 42, document(42), false, Request::Over, Verdict::SendAgain, Reason::NotMade},
        {"never got it, first document", sale, 0, document(0, QString(), -1), false, Request::Over, Verdict::SendAgain,
         Reason::NotMade},
        // A request of a connection of its own, given up on: it may still
        // reach the register (held in the network, read late).
        {"counter unmoved, the request may still reach the register", sale, 42, document(42), false,
         Request::MayStillRun, Verdict::Check, Reason::MayStillRun},
        // The receipt of ours was open and was cancelled before the register
        // told its counter: its closing request, still on its way, could
        // close the receipt sent again in its place.
        {"counter unmoved, our open receipt cancelled", sale, 42, cancelledOpen(document(42)), false,
         Request::MayStillRun, Verdict::Check, Reason::MayStillRun},
        {"counter unmoved, our open receipt cancelled, link in order", sale, 42, cancelledOpen(document(42)), false,
         Request::Over, Verdict::SendAgain, Reason::NotMade},
        {"a deposit, counter unmoved, an open receipt cancelled", deposit, 42, cancelledOpen(document(42)), false,
         Request::MayStillRun, Verdict::Check, Reason::MayStillRun},
        {"no answer", sale, 41, std::nullopt, false, Request::Over, Verdict::Check, Reason::NoAnswer},
        {"document open", sale, 42, document(42, Document::Sell, 85000, 1), false, Request::Over, Verdict::Check,
         Reason::OpenDocument},
        {"document open after one made", sale, 41, document(42, Document::Sell, 85000, 1), false, Request::Over,
         Verdict::Check, Reason::OpenDocument},
        {"no counter told", sale, 41, document(-1), false, Request::Over, Verdict::Check, Reason::NoCounter},
        {"counter before not known", sale, -1, document(42), false, Request::Over, Verdict::Check,
         Reason::CounterUnknown},
        // A counter recorded too low never proves that nothing was made.
        {"counter recorded too low", sale, 40, document(42), false, Request::Over, Verdict::Check,
         Reason::MoreDocuments},
        {"counter went back", sale, 43, document(42), false, Request::Over, Verdict::Check, Reason::CounterBack},
        {"another type", sale, 41, document(42, Document::SellReturn), false, Request::Over, Verdict::Check,
         Reason::OtherDocument},
        {"another total", sale, 41, document(42, Document::Sell, 85005), false, Request::Over, Verdict::Check,
         Reason::OtherDocument},
        {"type not told, total, positions and mark agree", sale, 41, marked(document(42, QString(), 85000)), false,
         Request::Over, Verdict::Attach, Reason::Made},
        // Two terminals on one register: this one's sale never reached it,
        // the other sold the same total since.
        {"another terminal's receipt of the same total", sale, 41, document(42, Document::Sell, 85000, 0, OtherLines),
         false, Request::Over, Verdict::Check, Reason::OtherDocument},
        {"only type and total told", sale, 41, bare(42), false, Request::Over, Verdict::Check,
         Reason::KindAndTotalOnly},
        // The other terminal sold a receipt of the same positions, payments
        // and cashier: only the sale's mark tells it is not this one.
        {"another terminal's identical receipt", sale, 41, marked(identical, OtherMark), false, Request::Over,
         Verdict::Check, Reason::OtherSale},
        {"an identical receipt without a mark", sale, 41, marked(identical, QString()), false, Request::Over,
         Verdict::Check, Reason::OtherSale},
        {"an identical receipt, the register reads no marks", sale, 41, identical, false, Request::Over,
         Verdict::Check, Reason::NotNamed},
        {"a task that sent no mark, an identical receipt", unmarked, 41, marked(identical, QString()), false,
         Request::Over, Verdict::Check, Reason::NotNamed},
        {"a task that sent no mark, a marked receipt", unmarked, 41, marked(identical, OtherMark), false,
         Request::Over, Verdict::Check, Reason::OtherSale},
        {"the mark agrees, the total differs", sale, 41, marked(document(42, Document::Sell, 85005)), false,
         Request::Over, Verdict::Check, Reason::OtherDocument},
        {"another quantity", sale, 41,
         document(42, Document::Sell, 85000, 0, {{QStringLiteral("Борщ"), 1000, 50000}, Lines.at(1)}), false,
         Request::Over, Verdict::Check, Reason::OtherDocument},
        {"paid otherwise", sale, 41, with(document(42), 0, QString()), false, Request::Over, Verdict::Check,
         Reason::OtherDocument},
        {"another cashier", sale, 41, with(document(42), 35000, QStringLiteral("Петров")), false, Request::Over,
         Verdict::Check, Reason::OtherDocument},
        {"a name the register cut to its width", longName, 41,
         marked(document(42, Document::Sell, 85000, 0, cutByRegister)), false, Request::Over, Verdict::Attach,
         Reason::Made},
        {"a name too short to be a cut one", longName, 41, document(42, Document::Sell, 85000, 0, cutShort), false,
         Request::Over, Verdict::Check, Reason::OtherDocument},
        {"a deposit of the same sum", deposit, 41, bare(42, Document::CashIn, 500), false, Request::Over,
         Verdict::Check, Reason::KindAndTotalOnly},
        {"a shift opened", opening, 41, bare(42, Document::OpenShift, -1), false, Request::Over, Verdict::Attach,
         Reason::Made},
        // The register tells the counter alone (RR-Electro, Kassatka).
        {"one document came, nothing of it told", sale, 41, bare(42, QString(), -1), false, Request::Over,
         Verdict::Check, Reason::ContentUnknown},
        {"nothing to compare", custom, 41, bare(42, QString(), -1), false, Request::Over, Verdict::Check,
         Reason::ContentUnknown},
        {"custom task, one document came", custom, 41, document(42), false, Request::Over, Verdict::Check,
         Reason::ContentUnknown},
        {"custom task never got", custom, 42, document(42), false, Request::Over, Verdict::SendAgain, Reason::NotMade},
        {"stored for another task", sale, 41, marked(document(42)), true, Request::Over, Verdict::Check,
         Reason::StoredElsewhere},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Resolver::Decision decision = Resolver::decide(c.expected, c.before, c.last ? &*c.last : nullptr,
                                                             c.storedElsewhere, c.request);
        EXPECT_EQ(int(decision.verdict), int(c.verdict));
        EXPECT_EQ(int(decision.reason), int(c.reason));
        EXPECT_FALSE(Resolver::reasonText(decision.reason).isEmpty());
    }
}

// Where the register read back every document made since the send, the
// task's document is the one of them that names its sale: attached where
// exactly one does, a check where none or more than one does, or where one
// of them could not be read (as decide: more than one document came).
TEST(OutcomeResolver, AmongTheDocumentsReadBackTheOneThatNamesTheSaleIsTheTasks)
{
    const Resolver::Expected sale{Document::Sell, 85000, Lines, -1, {}, Mark};
    const Resolver::Expected unmarked{Document::Sell, 85000, Lines, -1, {}, {}};
    const Document ours = marked(document(0));
    const Document other = marked(document(0), OtherMark);
    const auto numbered = [](Document read, qint64 number) {
        read.documentNumber = number;
        return read;
    };
    const auto read = [&](const QList<Document>& documents) {
        QHash<qint64, Document> byNumber;
        for (const Document& document : documents)
            byNumber.insert(document.documentNumber, document);
        return byNumber;
    };
    const struct
    {
        const char* name;
        Resolver::Expected expected;
        qint64 before;
        Document last;
        QHash<qint64, Document> documents;
        Verdict verdict;
        Reason reason;
        qint64 chosen;
    } cases[] = {
        {"the first of three names it", sale, 40, numbered(other, 43),
         read({numbered(ours, 41), numbered(other, 42)}), Verdict::Attach, Reason::Made, 41},
        {"the last of three names it", sale, 40, numbered(ours, 43),
         read({numbered(other, 41), numbered(other, 42)}), Verdict::Attach, Reason::Made, 43},
        {"none names it", sale, 40, numbered(other, 43), read({numbered(other, 41), numbered(other, 42)}),
         Verdict::Check, Reason::NoneNamed, -1},
        {"two name it", sale, 40, numbered(other, 43), read({numbered(ours, 41), numbered(ours, 42)}), Verdict::Check,
         Reason::SeveralNamed, -1},
        {"one of them not read", sale, 40, numbered(other, 43), read({numbered(ours, 41)}), Verdict::Check,
         Reason::MoreDocuments, -1},
        {"its mark, another total", sale, 40, numbered(other, 42),
         read({numbered(marked(document(0, Document::Sell, 85005)), 41)}), Verdict::Check, Reason::NoneNamed, -1},
        {"a task that sent no mark", unmarked, 40, numbered(other, 42), read({numbered(ours, 41)}), Verdict::Check,
         Reason::MoreDocuments, -1},
        {"one document only: as decide", sale, 40, numbered(ours, 41), {}, Verdict::Attach, Reason::Made, -1},
        {"none since: as decide", sale, 41, numbered(ours, 41), {}, Verdict::SendAgain, Reason::NotMade, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qint64 chosen = -1;
        const Resolver::Decision decision =
            Resolver::decideAmong(c.expected, c.before, &c.last, c.documents, Request::Over, &chosen);
        EXPECT_EQ(int(decision.verdict), int(c.verdict));
        EXPECT_EQ(int(decision.reason), int(c.reason));
        EXPECT_EQ(chosen, c.chosen);
    }
}

// A flag says what the register told: "does not match" only where something
// was compared and differs; where the register could not tell whether it
// made the document, the person looks for the receipt on the register.
TEST(OutcomeResolver, AFlagSaysWhatIsKnown)
{
    const QString differs = Resolver::reasonText(Reason::OtherDocument);
    const struct
    {
        Reason reason;
        const char* says;
        bool looksForDocument;
    } cases[] = {
        {Reason::NoCounter, "касса не сообщает, какой документ последний", true},
        {Reason::ContentUnknown, "касса не сообщает, что в её последнем документе", true},
        {Reason::KindAndTotalOnly, "только вид и сумму", true},
        {Reason::MayStillRun, "задание могло дойти до ККТ позже", true},
        {Reason::NoneNamed, "ни один не сделан для этой продажи", true},
        {Reason::SeveralNamed, "несколько документов для этой продажи", true},
        {Reason::NoAnswer, "не ответила", true},
        {Reason::OtherDocument, "не совпадает", false},
        {Reason::OtherSale, "сделан для другой продажи", false},
        {Reason::NotNamed, "не сообщает, для какой продажи", true},
        {Reason::OpenDocument, "открыт документ", false},
    };
    for (const auto& c : cases) {
        const QString text = Resolver::reasonText(c.reason);
        SCOPED_TRACE(text.toStdString());
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.says)));
        EXPECT_EQ(Resolver::asksForDocument(c.reason), c.looksForDocument);
        if (c.reason != Reason::OtherDocument) {
            EXPECT_NE(text, differs);
        }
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
        const Resolver::Expected expected = Resolver::expectedOf(c.task, Kkt::TaskContext::fromJson(c.context));
        EXPECT_EQ(expected.documentType, c.type);
        EXPECT_EQ(expected.total, c.total);
    }
    // What names a receipt: its positions, what it pays otherwise than in
    // cash, its cashier; a repeated one's from the body it repeats.
    EXPECT_EQ(Resolver::expectedOf(&returned, {}).lines, (QList<Line>{{QString(), 0, 12345}}));
    const QJsonObject body = QJsonDocument::fromJson(R"({"type": "sell", "operator": {"name": "Иванова "},
        "items": [{"type": "position", "name": " Борщ ", "quantity": 2, "amount": 500.5}, {"type": "text"}],
        "payments": [{"type": "0", "sum": 300}, {"type": "1", "sum": 200.5}]})")
                                 .object();
    const Kkt::CustomTask repeatedSale(QString(), body);
    const Resolver::Expected sale = Resolver::expectedOf(&repeatedSale, Kkt::TaskContext::fromJson({{"fiscal_type", "sell"}}));
    EXPECT_EQ(sale.lines, (QList<Line>{{QStringLiteral("Борщ"), 2000, 50050}}));
    EXPECT_EQ(sale.nonCash, 20050);
    EXPECT_EQ(sale.operatorName, QStringLiteral("Иванова"));
    EXPECT_EQ(sale.saleMark, QString());
    // The sale's own mark: one per sale, and a repetition's from its body.
    const Kkt::SellTask other(receipt);
    EXPECT_FALSE(returned.saleMark.isEmpty());
    EXPECT_NE(returned.saleMark, other.saleMark);
    EXPECT_EQ(Resolver::expectedOf(&returned, {}).saleMark, returned.saleMark);
    QJsonObject markedBody = body;
    QJsonArray items = markedBody.value("items").toArray();
    items.append(QJsonObject{{"type", "userAttribute"}, {"name", "Другой реквизит"}, {"value", OtherMark}});
    items.append(QJsonObject{{"type", "userAttribute"}, {"name", Document::SaleMarkName}, {"value", Mark}});
    markedBody.insert("items", items);
    const Kkt::CustomTask repeatedMarked(QString(), markedBody);
    EXPECT_EQ(Resolver::expectedOf(&repeatedMarked, Kkt::TaskContext::fromJson({{"fiscal_type", "sell"}})).saleMark, Mark);
}

// One sign in two texts: a register's answers may give it with a leading
// zero or without.
TEST(OutcomeResolver, ASignComparesAsItsNumber)
{
    EXPECT_EQ(Document::signKey(QStringLiteral("0934137851")), Document::signKey(QStringLiteral("934137851")));
    EXPECT_NE(Document::signKey(QStringLiteral("934137851")), Document::signKey(QStringLiteral("934137850")));
    EXPECT_EQ(Document::signKey(QString()), QStringLiteral(""));
    EXPECT_FALSE(Document::signKey(QString()).isNull());
    EXPECT_EQ(Document::signKey(QStringLiteral("0")), QStringLiteral(""));
}

// The last document's positions and what names it travel with it.
TEST(OutcomeResolver, TheLastDocumentKeepsWhatNamesItsReceipt)
{
    Document last = with(document(42), 35000, QStringLiteral("Иванова"));
    const Document read = Document::fromJson(last.toJson());
    EXPECT_EQ(read.lines, Lines);
    EXPECT_EQ(read.nonCash, 35000);
    EXPECT_EQ(read.operatorName, QStringLiteral("Иванова"));
    // A mark not read is unknown; one read may be "none".
    EXPECT_FALSE(read.marksRead);
    for (const QString& mark : {Mark, QString()}) {
        const Document withMark = Document::fromJson(marked(last, mark).toJson());
        EXPECT_TRUE(withMark.marksRead);
        EXPECT_EQ(withMark.saleMark, mark);
    }
    QJsonObject spoiled = last.toJson();
    spoiled.insert(QStringLiteral("lines"), QJsonArray{QJsonObject{{"name", "Борщ"}, {"quantity", -1}, {"amount", 1}}});
    EXPECT_TRUE(Document::fromJson(spoiled).lines.isEmpty());
}

} // namespace
