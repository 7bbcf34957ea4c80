// The printer list: routing by kind and department, one answer per print
// request (also for a document printed again while it prints, and for a
// printer replaced or gone meanwhile), the cash drawer, and the list edits in
// their safe order.

#include "devices/kkt/tasks/itask.h"
#include "devices/makers/mock/mockkktdevice.h"
#include "devices/printing/baseprintfactory.h"
#include "devices/printing/printers/kktprinter.h"
#include "devices/printing/printingexception.h"

#include "eventloop.h"
#include "testdocument.h"
#include "testkktfactory.h"
#include "testprintfactory.h"

#include "qtprinters.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QPointer>

using Printing::AbstractPrintableDocument;
using Printing::IPrinterDevice;

namespace {

using DocPtr = QSharedPointer<AbstractPrintableDocument>;

// A printer whose prints the test ends.
class FakePrinter : public IPrinterDevice
{
public:
    explicit FakePrinter(const QJsonObject& settings) : IPrinterDevice(settings) {}

    // Read from the settings on every call; without the flag the value is undefined and toBool()
    // makes it false.
    bool canOpenCashdraw() const override { return data.value(QStringLiteral("is_have_cashdraw")).toBool(); }
    // Only keeps the document and emits nothing, so the request stays open until the test calls
    // finish().
    void print(DocPtr doc) override { printing.append(doc); }
    bool openCashdrawer() override
    {
        ++drawerPulses;
        return true;
    }
    bool isIdle() const override { return printing.isEmpty(); }

    // Ends the oldest print with the given result. There must be one in the list, since
    // takeFirst() needs a non-empty list.
    void finish(bool ok)
    {
        // The document leaves the list before the signal goes out: a handler may start the next
        // print at once, which appends to the same list. The local pointer keeps the document
        // alive while the handlers run.
        const DocPtr doc = printing.takeFirst();
        emit printingFinished(doc, ok);
        // Stays last, after the report: a replaced printer may go from here on, and nothing of it
        // may be touched afterwards.
        deleteIfRetiredAndIdle();
    }

    QList<DocPtr> printing;
    int drawerPulses = 0;
};

// Builds the settings of a fake printer. A flag that is not passed is absent rather than false,
// while the department list is written even when it is empty.
QJsonObject printerSettings(const QString& name, const QStringList& flags, const QJsonArray& departments = {})
{
    QJsonObject settings{{QStringLiteral("type"), QStringLiteral("fake")}, {QStringLiteral("name"), name}};
    for (const QString& flag : flags)
        settings.insert(flag, true);
    settings.insert(QStringLiteral("dapartment_ids"), departments);
    return settings;
}

// Makes a printer and puts it at the end of the list. Its uuid equals its name, so the tests can
// print to it, replace it or remove it by the name they gave.
FakePrinter* fake(TestPrintFactory& list, const QString& name, const QStringList& flags,
                  const QJsonArray& departments = {})
{
    auto* printer = new FakePrinter(printerSettings(name, flags, departments));
    printer->uuid = name;
    list.add(printer);
    return printer;
}

// Makes a document of the given kind with one line of text. Among the routing cases the department
// decides only for kind 4.
DocPtr document(int kind, int department = 0)
{
    auto doc = QSharedPointer<TestDocument>::create(kind);
    doc->departmentId = department;
    doc->text(QStringLiteral("строка"));
    return doc;
}

// Waits for the future and returns the message of the AppException it carries, which
// waitForFinished() throws again here. Success gives an empty string, so a comparison with an
// expected message then fails. The future is taken by value because waiting needs a non-const
// object; the copy shares the same result.
template <typename T>
QString failureText(QFuture<T> future)
{
    try {
        future.waitForFinished();
    } catch (const KktPrintingShared::AppException& e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(PrinterList, RoutesDocumentsByKindAndDepartment)
{
    TestPrintFactory list(nullptr);
    fake(list, QStringLiteral("всё"), {});
    fake(list, QStringLiteral("предчек"), {QStringLiteral("for_predcheck")});
    fake(list, QStringLiteral("цех 3"), {QStringLiteral("for_department")}, {3});
    // An empty department list does not stand for all departments: this printer takes no document
    // of kind 4, neither for department 3 nor for 5.
    fake(list, QStringLiteral("цех без списка"), {QStringLiteral("for_department")});
    fake(list, QStringLiteral("отчёты"), {QStringLiteral("for_x_report")});
    fake(list, QStringLiteral("слип"), {QStringLiteral("for_acquring")});
    fake(list, QStringLiteral("егаис"), {QStringLiteral("for_egais")});

    struct Case
    {
        int kind;
        int department;
        QStringList accepting;
    };
    // Kinds 0 and 1 go to every printer, whatever its flags. The other kinds need a matching flag,
    // so the first printer, which has none, gets only 0 and 1. Kind 255 is routed nowhere. The
    // names stand in the order of adding, because the lists are compared element by element.
    const QList<Case> cases = {
        {0, 0, {"всё", "предчек", "цех 3", "цех без списка", "отчёты", "слип", "егаис"}},
        {1, 0, {"всё", "предчек", "цех 3", "цех без списка", "отчёты", "слип", "егаис"}},
        {2, 0, {"предчек"}},
        {4, 3, {"цех 3"}},
        {4, 5, {}},
        {8, 0, {"отчёты"}},
        {16, 0, {"слип"}},
        {129, 0, {"егаис"}},
        {255, 0, {}},
    };
    for (const Case& c : cases) {
        const DocPtr doc = document(c.kind, c.department);
        QStringList accepting;
        for (IPrinterDevice* printer : list.devices()) {
            if (printer->accepts(*doc))
                accepting.append(printer->name);
        }
        EXPECT_EQ(accepting, c.accepting) << c.kind << " " << c.department;
        // The list can print a document exactly when at least one of its printers accepts it, so
        // both answers are compared for each case.
        EXPECT_EQ(list.canPrintDoc(doc), !c.accepting.isEmpty()) << c.kind;
    }
}

TEST(PrinterList, OneAnswerPerRequestOnceEveryPrinterReported)
{
    TestPrintFactory list(nullptr);
    // With nobody to ask, the request must be answered at once with false. A future left open
    // would make result() block the test instead of failing it.
    EXPECT_FALSE(list.printDocument(document(2)).result()); // no printer at all
    FakePrinter* first = fake(list, QStringLiteral("1"), {QStringLiteral("for_predcheck")});
    FakePrinter* second = fake(list, QStringLiteral("2"), {QStringLiteral("for_predcheck")});
    // Has no flag, so it is not asked for documents of kind 2; further down it serves as the
    // printer whose report must be ignored.
    fake(list, QStringLiteral("3"), {});
    EXPECT_FALSE(list.printDocument(document(8)).result()); // nobody accepts it

    const DocPtr doc = document(2);
    const QFuture<bool> printed = list.printDocument(doc);
    ASSERT_EQ(first->printing.size(), 1);
    ASSERT_EQ(second->printing.size(), 1);
    first->finish(true);
    // One of the two printers has reported, so the request is still open. The answer is true only
    // when all of them succeed: true and then false give false.
    EXPECT_FALSE(printed.isFinished());
    second->finish(false);
    ASSERT_TRUE(printed.isFinished());
    EXPECT_FALSE(printed.result());

    // A report for a document that is not printing, or from a printer that
    // was not asked, changes nothing.
    const QFuture<bool> again = list.printDocument(doc);
    emit list.deviceAt(2)->printingFinished(doc, false);
    EXPECT_FALSE(again.isFinished());
    first->finish(true);
    second->finish(true);
    ASSERT_TRUE(again.isFinished());
    EXPECT_TRUE(again.result());
}

TEST(PrinterList, DocumentPrintedAgainWhileItPrintsWaitsItsTurn)
{
    TestPrintFactory list(nullptr);
    FakePrinter* printer = fake(list, QStringLiteral("1"), {QStringLiteral("for_x_report")});
    const DocPtr doc = document(8);
    const QFuture<bool> firstRequest = list.printDocument(doc);
    const QFuture<bool> secondRequest = list.printDocument(doc);
    // A printer's report carries only the document and the result, so two running prints of one
    // document could not be told apart. The list therefore holds the second request back.
    ASSERT_EQ(printer->printing.size(), 1) << "the second waits for the first";
    printer->finish(false);
    ASSERT_TRUE(firstRequest.isFinished());
    EXPECT_FALSE(firstRequest.result());
    // The report of the first print starts the second within finish(), with no turn of the event
    // loop. Each request gets its own result: false for the first, true for the second.
    ASSERT_EQ(printer->printing.size(), 1) << "then it is printed";
    printer->finish(true);
    ASSERT_TRUE(secondRequest.isFinished());
    EXPECT_TRUE(secondRequest.result());
}

TEST(PrinterList, PrintingByUuidIgnoresRoutingAndRefusesAnUnknownPrinter)
{
    TestPrintFactory list(nullptr);
    FakePrinter* printer = fake(list, QStringLiteral("касса"), {});
    // Kind 255 is accepted by no printer through routing, so only the overload that takes a uuid
    // can print it.
    const DocPtr testPage = document(255);
    EXPECT_FALSE(list.canPrintDoc(testPage));
    const QFuture<bool> printed = list.printDocument(QStringLiteral("касса"), testPage);
    printer->finish(true);
    EXPECT_TRUE(printed.result());

    // The call stands outside the try block: the refusal comes through the future and is thrown on
    // waiting, not by printDocument() itself.
    QFuture<bool> unknown = list.printDocument(QStringLiteral("нет такого"), testPage);
    try {
        unknown.waitForFinished();
        FAIL() << "no exception";
    } catch (const PrintingException& e) {
        EXPECT_EQ(e.type(), 0);
        EXPECT_EQ(e.message(), QStringLiteral("Принтер не выбран"));
    }
}

TEST(PrinterList, CashDrawerOnEveryPrinterThatHasOne)
{
    TestPrintFactory list(nullptr);
    // With an empty list there is no drawer to open, which is reported as an exception of type 2,
    // while an unknown printer gives type 0.
    try {
        list.openCashdrawer().waitForFinished();
        FAIL() << "no exception";
    } catch (const PrintingException& e) {
        EXPECT_EQ(e.type(), 2);
    }
    FakePrinter* a = fake(list, QStringLiteral("a"), {QStringLiteral("is_have_cashdraw")});
    FakePrinter* b = fake(list, QStringLiteral("b"), {});
    FakePrinter* c = fake(list, QStringLiteral("c"), {QStringLiteral("is_have_cashdraw")});
    EXPECT_TRUE(list.canOpenCashdraw());
    // The pulse goes to each printer with the flag, not just to the first one found; the printer
    // between them is passed over.
    list.openCashdrawer().waitForFinished();
    EXPECT_EQ(a->drawerPulses, 1);
    EXPECT_EQ(b->drawerPulses, 0);
    EXPECT_EQ(c->drawerPulses, 1);
    // The interface learns from the object under role 261 whether a row has a drawer. Rows follow
    // the order of adding, so row 0 is the printer with a drawer and row 1 the one without.
    EXPECT_EQ(list.data(list.index(0), 261).toJsonObject().value(QStringLiteral("cashdrawer")).toBool(), true);
    EXPECT_EQ(list.data(list.index(1), 261).toJsonObject().value(QStringLiteral("cashdrawer")).toBool(), false);
    EXPECT_TRUE(Printing::isCashdrawerAction(QStringLiteral("cashdrawer")));
    // The action name is compared with regard to case.
    EXPECT_FALSE(Printing::isCashdrawerAction(QStringLiteral("Cashdrawer")));
}

TEST(PrinterList, NewPrintersFromTheForm)
{
    TestPrintFactory list(nullptr);
    // Set before the first upsert, because a system printer takes the user from the list when it
    // is made.
    list.setUserId(42);
    // An empty uuid asks for a new printer; a filled one names the printer to replace.
    const QJsonObject pos{{QStringLiteral("uuid"), QString()},
                          {QStringLiteral("name"), QStringLiteral("Кухня")},
                          {QStringLiteral("type"), QStringLiteral("pos")},
                          {QStringLiteral("ip_address"), QStringLiteral("127.0.0.1")}};
    const QFuture<IPrinterDevice*> stored = list.upsert(pos);
    ASSERT_TRUE(waitFor(stored));
    IPrinterDevice* printer = stored.result();
    ASSERT_EQ(list.devices(), QList<IPrinterDevice*>{printer});
    EXPECT_EQ(printer->name, QStringLiteral("Кухня"));
    // The list gives the new printer its uuid, in the form of 36 characters: 32 digits and four
    // hyphens, without braces.
    EXPECT_EQ(printer->uuid.size(), 36);
    // The uuid, name and type live in the printer's own fields and are taken out of the settings,
    // so there is no second copy that could differ.
    EXPECT_FALSE(printer->data.contains(QStringLiteral("uuid")) || printer->data.contains(QStringLiteral("name"))
                 || printer->data.contains(QStringLiteral("type")));
    EXPECT_EQ(printer->created_at, printer->updated_at);
    EXPECT_EQ(printer->terminal_user_id, 0) << "an ESC/POS printer serves every terminal";

    // The copy still has the empty uuid, so this adds a second printer instead of changing the
    // first.
    QJsonObject system = pos;
    system.insert(QStringLiteral("type"), QStringLiteral("system"));
    const QFuture<IPrinterDevice*> storedSystem = list.upsert(system);
    ASSERT_TRUE(waitFor(storedSystem));
    EXPECT_EQ(storedSystem.result()->terminal_user_id, 42);

    QJsonObject unknown = pos;
    unknown.insert(QStringLiteral("type"), QStringLiteral("html"));
    EXPECT_EQ(failureText(list.upsert(unknown)), QStringLiteral("Неизвестный тип устройства"));
    // With both an unknown uuid and an unknown type the answer is about the device: the uuid is
    // looked up before the type is checked.
    unknown.insert(QStringLiteral("uuid"), QStringLiteral("нет такого"));
    EXPECT_EQ(failureText(list.upsert(unknown)), QStringLiteral("Устройство не найдено"));
    EXPECT_EQ(failureText(list.remove(QStringLiteral("нет такого"))), QStringLiteral("Устройство не найдено"));
    // The refused edits have left the list as it was, with the ESC/POS and the system printer.
    EXPECT_EQ(list.rowCount(), 2);
}

TEST(PrinterList, ReplacedPrinterKeepsItsRowUntilStoredAndEndsItsPrints)
{
    TestPrintFactory list(nullptr);
    FakePrinter* old = fake(list, QStringLiteral("касса"), {QStringLiteral("for_predcheck")});
    // A value no clock would give now, so that the check below proves it was carried over from the
    // old printer.
    old->created_at = 1000;
    const DocPtr doc = document(2);
    const QFuture<bool> printing = list.printDocument(doc);

    // Must be set before the upsert, so that the write stays pending and the state in between can
    // be seen.
    list.store.hold = true;
    const QJsonObject edited{{QStringLiteral("uuid"), QStringLiteral("касса")},
                             {QStringLiteral("name"), QStringLiteral("Касса 2")},
                             {QStringLiteral("type"), QStringLiteral("system")},
                             {QStringLiteral("for_predcheck"), true}};
    const QFuture<IPrinterDevice*> stored = list.upsert(edited);
    EXPECT_EQ(list.deviceAt(0), old) << "the row holds the old printer until the store has written";
    list.store.release();
    ASSERT_TRUE(waitFor(stored));
    IPrinterDevice* replacement = stored.result();
    EXPECT_EQ(list.deviceAt(0), replacement);
    EXPECT_EQ(replacement->uuid, QStringLiteral("касса"));
    EXPECT_EQ(replacement->created_at, 1000);

    // The old printer was printing: it ends its document, and only then goes.
    const QPointer<FakePrinter> guard(old);
    // Being replaced does not answer the request; it stays open until the old printer reports,
    // although that printer no longer has a row.
    EXPECT_FALSE(printing.isFinished());
    old->finish(true);
    ASSERT_TRUE(printing.isFinished());
    EXPECT_TRUE(printing.result());
    // The old printer need not be gone when finish() returns, so the test waits for the guard to
    // become null.
    EXPECT_TRUE(waitUntil([&] { return guard.isNull(); }));
}

TEST(PrinterList, PrinterGoneWhilePrintingCountsAsFailed)
{
    TestPrintFactory list(nullptr);
    FakePrinter* printer = fake(list, QStringLiteral("1"), {QStringLiteral("for_x_report")});
    const QFuture<bool> printing = list.printDocument(document(8));
    // Deleted directly, not through remove(). The list must notice the loss itself, answer the
    // open request with false and drop the row, all before delete returns; otherwise the caller
    // would wait forever.
    delete printer;
    ASSERT_TRUE(printing.isFinished());
    EXPECT_FALSE(printing.result());
    EXPECT_EQ(list.rowCount(), 0);
}

TEST(PrinterList, RemovedAfterTheStoreAndPrinterErrorsNamedByPrinter)
{
    TestPrintFactory list(nullptr);
    FakePrinter* printer = fake(list, QStringLiteral("Бар"), {});
    printer->name = QStringLiteral("Бар");
    QStringList errors;
    QObject::connect(&list, &TestPrintFactory::error, [&](QString text) { errors.append(text); });
    // The list passes a printer's error on with the quoted name in front, so that a message from
    // one of several printers can be placed.
    emit printer->error(QStringLiteral("нет бумаги"));
    EXPECT_EQ(errors, QStringList{QStringLiteral("\"Бар\" произошла ошибка: нет бумаги")});

    const QFuture<void> removed = list.remove(QStringLiteral("Бар"));
    // The removal is marked on the printer at once, but the row stays until the store has written,
    // so the list does not run ahead of what is stored.
    EXPECT_EQ(list.rowCount(), 1);
    EXPECT_GT(printer->deleted_at, 0);
    ASSERT_TRUE(waitFor(removed));
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_EQ(list.roleNames().value(260), QByteArray("jsonData"));
}

TEST(KktPrinter, PrintsThroughTheRegisterAndAnswersEveryDocument)
{
    TestKktFactory registers;
    registers.setMockMode(true);
    auto* mock = new Mock::KktDevice({});
    mock->row().uuid = QStringLiteral("kkt-1");
    mock->row().name = QStringLiteral("ККТ 1");
    // A short interval lets the print tasks run soon; further down a long one keeps a task
    // waiting.
    mock->setWorkInterval(1);
    registers.add(mock);

    // Declared after the registers it points to, so it is destroyed before them.
    TestPrintFactory list(&registers);
    const QJsonObject settings{{QStringLiteral("type"), QStringLiteral("kkt")},
                               {QStringLiteral("name"), QStringLiteral("Через кассу")},
                               {QStringLiteral("kkt_uuid"), QStringLiteral("kkt-1")},
                               {QStringLiteral("type_print"), QStringLiteral("text")},
                               {QStringLiteral("for_predcheck"), true}};
    const QFuture<IPrinterDevice*> stored = list.upsert(settings);
    ASSERT_TRUE(waitFor(stored));
    IPrinterDevice* printer = stored.result();

    QStringList started;
    QObject::connect(&registers, &Kkt::IFactory::deviceStartExecute,
                     [&](QString, QString, QString taskName, QJsonDocument) { started.append(taskName); });
    // These are two separate documents, so the rule that holds back a repeated document does not
    // apply, and each must end in its own Print task.
    const QFuture<bool> first = list.printDocument(document(2));
    const QFuture<bool> second = list.printDocument(document(2));
    ASSERT_TRUE(waitFor(first) && waitFor(second));
    EXPECT_TRUE(first.result());
    EXPECT_TRUE(second.result());
    // Counts only the tasks named Print, as the register may start others too.
    EXPECT_EQ(started.count(QStringLiteral("Print")), 2);
    EXPECT_FALSE(printer->canOpenCashdraw()) << "the register has no drawer";

    // Printed to a register that goes away with the task still waiting: the
    // document is answered, as failed.
    mock->setWorkInterval(60000);
    mock->setKktConnected(true);
    const QFuture<bool> orphan = list.printDocument(document(2));
    // The mock must not be used after this. The printer has to notice that the register is gone
    // and report the document as failed, or the request would never end.
    registers.destroy(mock);
    ASSERT_TRUE(waitFor(orphan));
    EXPECT_FALSE(orphan.result());
}

TEST(KktPrinter, WithoutItsRegisterOrModeNothingPrints)
{
    TestKktFactory registers;
    // Made without a list, so the test listens to the printer's own signal. No register has this
    // uuid.
    Printing::KktPrinter missing({{QStringLiteral("kkt_uuid"), QStringLiteral("нет")},
                                  {QStringLiteral("type_print"), QStringLiteral("text")}},
                                 &registers);
    QList<bool> answers;
    QObject::connect(&missing, &IPrinterDevice::printingFinished, [&](DocPtr, bool ok) { answers.append(ok); });
    // The refusal is reported during the call, so the signal must be connected beforehand. The
    // list of answers also shows that it comes exactly once.
    missing.print(document(2));
    EXPECT_EQ(answers, QList<bool>{false});
    EXPECT_FALSE(missing.canOpenCashdraw());
    EXPECT_FALSE(missing.openCashdrawer());

    // The drawer flag belongs to the register, not to the printer, whose own settings below have
    // none: the printer passes on what its register can do.
    auto* mock = new Mock::KktDevice({{QStringLiteral("is_have_cashdraw"), true}});
    mock->row().uuid = QStringLiteral("kkt-2");
    registers.add(mock);
    // The register is found, but type_print is absent, so the document is again answered once with
    // false.
    Printing::KktPrinter noMode({{QStringLiteral("kkt_uuid"), QStringLiteral("kkt-2")}}, &registers);
    EXPECT_TRUE(noMode.canOpenCashdraw());
    QList<bool> noModeAnswers;
    QObject::connect(&noMode, &IPrinterDevice::printingFinished, [&](DocPtr, bool ok) { noModeAnswers.append(ok); });
    noMode.print(document(2));
    EXPECT_EQ(noModeAnswers, QList<bool>{false});
}
