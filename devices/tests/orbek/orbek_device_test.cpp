// The Orbek register device over a scripted driver: the order of the steps and
// signals of each task kind (ordinary, marking-code check, acceptance of a
// list), every task answered once (refusals and failures too), the connection
// futures, the shared-register rule, the service answers filling the device
// information, the operator diagnostics and the settings that reach the library.

#include "devices/kkt/answercodes.h"
#include "devices/kkt/kktexception.h"
#include "devices/kkt/tasks/customtask.h"
#include "devices/kkt/tasks/markingaccepttask.h"
#include "devices/kkt/tasks/markingchecktask.h"
#include "devices/kkt/tasks/openshifttask.h"
#include "devices/kkt/tasks/xreporttask.h"
#include "devices/makers/orbek/localpathsettings.h"
#include "devices/makers/orbek/orbekkktdevice.h"
#include "devices/shared/failedfuture.h"

#include "eventloop.h"
#include "testsale.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QTimer>

using Answer = Kkt::IDevice::PromiseAnswer;
using DriverAnswer = AbstractOrbekKktDriver::OrbekAnswer;

namespace {

// A driver whose answers the test scripts by JSON task type (the last answer
// of a type repeats); it records every task text it is given.
class ScriptedDriver : public AbstractOrbekKktDriver
{
public:
    // The state changes on the next turn of the event loop, not inside the call, so a caller can
    // set up its future first and a second request can arrive while the connection is still under
    // way. `opens` is read when the timer fires, not when the call is made.
    void orbekConnect() override
    {
        // Counted at the call itself, so a test sees how many requests reached the driver even
        // before the timer reports a state.
        ++connects;
        QTimer::singleShot(0, this, [this] {
            m_connected = opens;
            emit connectStateChanged(m_connected);
        });
    }
    // Until the event loop turns, isConnected() still gives the old state, so a test has to wait
    // on the device's future before it looks.
    void orbekDisconnect() override
    {
        QTimer::singleShot(0, this, [this] {
            m_connected = false;
            emit connectStateChanged(false);
        });
    }
    // Answers with a future that is already finished, so whatever time passes between the steps of
    // a task comes from the device and its intervals, not from this driver.
    QFuture<OrbekAnswer> execTask(const QString& task) override
    {
        // Recorded before the refusal is considered, so a refused task appears in `sent` and in
        // types() as well.
        sent << task;
        const QString type = QJsonDocument::fromJson(task.toUtf8()).object().value("type").toString();
        // A refusal is a future that fails with an exception, a different path through the device
        // from an answer that carries an error code.
        if (refuse.contains(type))
            return KktPrintingShared::failedFuture<OrbekAnswer>(KktException(Kkt::AnswerCode::Busy));
        // A reference, because takeFirst() below must use up the script itself. A type nobody
        // scripted gets an empty list here.
        QList<OrbekAnswer>& queue = answers[type];
        // With two answers, 77 and then {"n":2}, the first call takes 77 and each later one gets
        // {"n":2}, since the last entry is read without being removed. An empty list gives "{}"
        // with code 0, so steps a test does not script succeed.
        const OrbekAnswer answer = queue.size() > 1 ? queue.takeFirst() : queue.value(0, OrbekAnswer{"{}", 0, {}});
        return QtFuture::makeReadyFuture(answer);
    }
    bool isConnected() const override { return m_connected; }

    // Keeps call order and repeats, so a test can compare the whole sequence of steps or count the
    // polls.
    QStringList types() const
    {
        QStringList out;
        for (const QString& task : sent)
            out << QJsonDocument::fromJson(task.toUtf8()).object().value("type").toString();
        return out;
    }

    // Keyed by the "type" of the task's JSON. Assigning a new list replaces what is left of the
    // old one, while leaving it alone carries the remaining answers over to the next task of the
    // test.
    QHash<QString, QList<OrbekAnswer>> answers;
    QSet<QString> refuse;
    QStringList sent;
    // The state that a connection attempt ends in; false makes the driver report a failed
    // connection.
    bool opens = true;
    int connects = 0;

private:
    bool m_connected = false;
};

// Records the device's signals as short texts in one list, so a test checks their order by
// comparing lists: "start <name>", "end <code>" and "done <code>".
class OrbekDevice : public ::testing::Test
{
protected:
    // These settings are those of a shared register, as the table of
    // OnlyANetworkRegisterWithoutAHeldConnectionIsShared has it.
    void SetUp() override { make({{"Port", 2}, {"const_connection", false}}); }

    // Can be called again within a test for other settings: it replaces both the device and the
    // `driver` pointer, so answers scripted on the previous driver are gone. The recorded events
    // are kept.
    void make(const QJsonObject& settings)
    {
        driver = new ScriptedDriver;
        device = std::make_unique<Orbek::KktDevice>(settings, driver);
        // The shortest intervals, so that the polls and pauses of a task do not make the tests
        // wait.
        device->setWorkInterval(1);
        device->setConnectRetryDelay(1);
        device->setStatusPollInterval(1);
        // Remembers the uuid of the latest start, which the handler of the end compares with its
        // own.
        QObject::connect(device.get(), &Kkt::IDevice::taskStartExecute,
                         [this](const QString& uuid, const QString& name, const QJsonDocument&) { events << "start " + name; uuids << uuid; });
        QObject::connect(device.get(), &Kkt::IDevice::taskEndExecute,
                         [this](const QString& uuid, const QJsonDocument&, int code, const QString&) {
                             events << "end " + QString::number(code);
                             // An end must belong to the latest start, so two announced steps may
                             // not overlap. With no start recorded, value() gives an empty string
                             // instead of reading outside the list, and the comparison fails for
                             // an end that has a uuid.
                             EXPECT_EQ(uuid, uuids.value(uuids.size() - 1));
                         });
        // The one signal of the three that unannounced tasks give too, so a service request shows
        // up as a lone "done".
        QObject::connect(device.get(), &Kkt::IDevice::_taskExecuted,
                         [this](QSharedPointer<Kkt::ITask>, QJsonDocument, int code, QString) { events << "done " + QString::number(code); });
    }

    // Takes ownership of the bare pointer, so a task may be passed only once and whatever a test
    // needs from it must be read beforehand. Returns after the device has answered or the wait has
    // run out.
    Answer run(Kkt::ITask* task)
    {
        const QFuture<Answer> answer = device->addTask(QSharedPointer<Kkt::ITask>(task), false);
        EXPECT_TRUE(waitFor(answer));
        // A wait that ran out, or a future that finished without a result, becomes code -100, so
        // the test fails on its own checks instead of asking an empty future for a result.
        return answer.isFinished() && answer.resultCount() ? answer.result() : Answer{{}, {}, -100, "no answer"};
    }

    ScriptedDriver* driver = nullptr;
    std::unique_ptr<Orbek::KktDevice> device;
    QStringList events;
    QStringList uuids;
};

// An X report is journaled and gives start, end and done in that order; a custom getDeviceInfo
// gives only done. Both still hand their answer to the caller.
TEST_F(OrbekDevice, AJournaledTaskIsAnnouncedAServiceRequestIsNot)
{
    driver->answers["reportX"] = {{R"({"ok":true})", 0, {}}};
    const Answer report = run(new Kkt::XReportTask(QStringLiteral("Иванов"), QString()));
    EXPECT_EQ(report.errorCode, 0);
    EXPECT_TRUE(report.answer.object().value("ok").toBool());
    EXPECT_EQ(events.filter(QRegularExpression("^(start|end|done)")), QStringList({"start XReport", "end 0", "done 0"}));

    events.clear();
    // A failed call has no JSON text, so the caller must get a null document together with the
    // driver's code and text.
    driver->answers["getDeviceInfo"] = {{QString(), 123, QStringLiteral("Нет связи")}};
    const Answer info = run(new Kkt::CustomTask(QString(), {{"type", "getDeviceInfo"}}));
    EXPECT_EQ(info.errorCode, 123);
    EXPECT_EQ(info.error, QStringLiteral("Нет связи"));
    EXPECT_TRUE(info.answer.isNull());
    // Compared without a filter, so that a start or an end of the service request would fail the
    // test.
    EXPECT_EQ(events, QStringList({"done 123"}));
}

// The failed first step (401) does not end the check: the polls and the closing decline still
// follow, and the caller gets the status that was ready, not the 401.
TEST_F(OrbekDevice, AMarkingCodeCheckPollsUntilReadyThenDeclines)
{
    driver->answers["beginMarkingCodeValidation"] = {{QString(), 401, QStringLiteral("код отклонён")}};
    // Only the JSON boolean true counts as ready. The string "true", the number 1 and a failed
    // query (code 5) each lead to another poll, so the fourth answer ends the polling and four
    // status queries are expected.
    driver->answers["getMarkingCodeValidationStatus"] = {{R"({"ready":"true"})", 0, {}}, {R"({"ready":1})", 0, {}},
                                                          {QString(), 5, {}}, {R"({"ready":true,"n":4})", 0, {}}};
    const Answer answer = run(new Kkt::MarkingCheckTask("MDEw", 1));
    EXPECT_EQ(driver->types(), QStringList({"beginMarkingCodeValidation", "getMarkingCodeValidationStatus",
                                            "getMarkingCodeValidationStatus", "getMarkingCodeValidationStatus",
                                            "getMarkingCodeValidationStatus", "declineMarkingCode"}));
    // The decline is not scripted and answers "{}", so a 4 here shows that its answer did not
    // replace the status.
    EXPECT_EQ(answer.answer.object().value("n").toInt(), 4) << "the answer is the last status";
    EXPECT_EQ(events.first(), QStringLiteral("start BeginMarkingCodeValidation"));
    // Each step is announced with its own code, so the 401 stays visible here although the task as
    // a whole ends with 0.
    EXPECT_EQ(events.at(1), QStringLiteral("end 401"));
    // However many polls came before, the task ends with the decline's start and end and then one
    // done.
    EXPECT_EQ(events.mid(events.size() - 3), QStringList({"start DeclineMarkingCode", "end 0", "done 0"}));
}

// The single scripted answer repeats, so the code never becomes ready and only the limit ends the
// polling. The decline must be sent even then.
TEST_F(OrbekDevice, StatusPollsStopAtTheLimit)
{
    device->setStatusPollLimit(10);
    driver->answers["getMarkingCodeValidationStatus"] = {{R"({"ready":false})", 0, {}}};
    run(new Kkt::MarkingCheckTask("MDEw", 1));
    EXPECT_EQ(driver->types().count("getMarkingCodeValidationStatus"), 10);
    EXPECT_EQ(driver->types().last(), QStringLiteral("declineMarkingCode"));
}

// A failure on one code does not stop the list: the codes after it still go through all their
// steps, and the result keeps the first failure.
TEST_F(OrbekDevice, AnAcceptanceRunsEachCodeAndReportsTheFirstFailure)
{
    driver->answers["getMarkingCodeValidationStatus"] = {{R"({"ready":true})", 0, {}}};
    driver->answers["acceptMarkingCode"] = {{QString(), 77, QStringLiteral("не принят")}, {R"({"n":2})", 0, {}}};
    // The empty code in the middle is skipped, so three entries give two rounds of validation,
    // status and acceptance. The first acceptance gets 77, the second succeeds with n = 2.
    const Answer mixed = run(new Kkt::MarkingAcceptTask({"QUFB", "", "QkJC"}, 1));
    EXPECT_EQ(driver->types(), QStringList({"beginMarkingCodeValidation", "getMarkingCodeValidationStatus", "acceptMarkingCode",
                                            "beginMarkingCodeValidation", "getMarkingCodeValidationStatus", "acceptMarkingCode"}));
    EXPECT_EQ(mixed.errorCode, 77) << "a code the register did not accept is never hidden by a later one";
    EXPECT_EQ(mixed.error, QStringLiteral("не принят"));

    // Only the record is cleared. The answer 77 was used up above, so the script now holds just
    // {"n":2} and this acceptance succeeds.
    driver->sent.clear();
    const Answer accepted = run(new Kkt::MarkingAcceptTask({"QUFB"}, 1));
    EXPECT_EQ(accepted.errorCode, 0);
    EXPECT_EQ(accepted.answer.object().value("n").toInt(), 2);

    // A list with nothing but empty codes is answered with NoCodes and a text, and the driver is
    // never called.
    driver->sent.clear();
    const Answer none = run(new Kkt::MarkingAcceptTask({"", ""}, 1));
    EXPECT_EQ(none.errorCode, Kkt::AnswerCode::NoCodes);
    EXPECT_FALSE(none.error.isEmpty());
    EXPECT_TRUE(driver->sent.isEmpty());
}

// The cases of fiscal tasks under faults.
class OrbekFaults : public OrbekDevice
{
};

// A task that makes a fiscal document and whose call broke off on the link
// (the library's connection and answer failures), whose answer cannot be
// read, or whose receipt was found closed only after its close failed, may
// have made its document (or another's stands for it): it is in doubt,
// announced so too. A
// refusal of the register (or of the library) stays its own, and a query or
// report that fails on the link simply failed.
TEST_F(OrbekFaults, AFiscalDocumentWhoseCallBrokeOffOnTheLinkIsInDoubt)
{
    const int inDoubt = Kkt::IDevice::OutcomeUnknownCode;
    struct Case
    {
        const char* what;
        // Made with the table and handed to run() in the loop, which takes ownership, so each
        // entry needs a task object of its own.
        Kkt::ITask* task;
        const char* type; // the JSON task it becomes
        DriverAnswer answer;
        int code;
    };
    // A task known only by its JSON type. The device has to tell from that type whether a document
    // is made: sellReturn on a broken link is in doubt, getDeviceStatus keeps its code 2.
    const auto custom = [](const char* type) { return new Kkt::CustomTask(QString(), {{"type", type}}); };
    // For a document-making task the codes 1, 2 and 5 turn into the in-doubt code, and so does a
    // code 0 whose text is not JSON or carries closedAfterFailure. Code 44 passes through
    // unchanged, as does code 2 of a report or query.
    const Case cases[] = {
        {"a sale, no connection", new Sale, "sell", {QString(), 2, "Нет связи"}, inDoubt},
        {"a sale, the connection closed", new Sale, "sell", {QString(), 1, "Соединение не установлено"}, inDoubt},
        {"a sale, the answer unreadable", new Sale, "sell", {QString(), 5, "Некорректные данные от устройства"}, inDoubt},
        {"a sale answered with no JSON", new Sale, "sell", {"fiscal", 0, QString()}, inDoubt},
        {"a sale without paper", new Sale, "sell", {QString(), 44, "Нет бумаги"}, 44},
        {"a sale made", new Sale, "sell", {R"({"fiscalParams":{"fiscalDocumentNumber":7},"warnings":{}})", 0, QString()}, 0},
        // The library found the receipt closed only after its close failed:
        // the register's last document, maybe another terminal's sale.
        {"a sale found closed after its close failed", new Sale, "sell",
         {R"({"fiscalParams":{"fiscalDocumentNumber":7},"warnings":{"closedAfterFailure":true}})", 0, QString()},
         inDoubt},
        {"a shift's opening, no connection", new Kkt::OpenShiftTask(QStringLiteral("Иванов"), QString()), "openShift",
         {QString(), 2, "Нет связи"}, inDoubt},
        {"a receipt from a file, no connection", custom("sellReturn"), "sellReturn", {QString(), 2, "Нет связи"}, inDoubt},
        {"an X report, no connection", new Kkt::XReportTask(QStringLiteral("Иванов"), QString()), "reportX",
         {QString(), 2, "Нет связи"}, 2},
        {"a status query, no connection", custom("getDeviceStatus"), "getDeviceStatus", {QString(), 2, "Нет связи"}, 2},
    };
    // One device serves all the cases, so each also shows that an outcome in doubt does not keep
    // the next task from running.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        driver->answers[QString::fromLatin1(c.type)] = {c.answer};
        // Read before run(), which takes the task over and may leave the pointer dangling.
        const bool journaled = c.task->journaled;
        const Answer answer = run(c.task);
        EXPECT_EQ(answer.errorCode, c.code) << answer.error.toStdString();
        // The operator must be told to check the register, since the code alone does not say that
        // a document may exist.
        if (c.code == inDoubt) {
            EXPECT_TRUE(answer.error.contains(QStringLiteral("проверьте кассу"))) << answer.error.toStdString();
        }
        // The end and the done must carry the same final code: for a sale without a connection
        // both give the in-doubt code, not the library's 2.
        if (journaled) {
            EXPECT_EQ(events.filter(QRegularExpression("^(end|done)")),
                      QStringList({"end " + QString::number(c.code), "done " + QString::number(c.code)}));
        }
    }
}

// A task the driver refuses (another call in flight) or that fails in the
// program is still answered, and the device takes the next one.
TEST_F(OrbekDevice, ARefusedTaskIsAnsweredAndTheNextRuns)
{
    driver->refuse << "reportX";
    const Answer refused = run(new Kkt::XReportTask(QStringLiteral("Иванов"), QString()));
    EXPECT_EQ(refused.errorCode, Kkt::AnswerCode::Busy);
    EXPECT_EQ(refused.error, QStringLiteral("выполнение задачи отменено, ККТ занят"));
    // Busy is -8, and the refusal is announced like any other outcome, so the start does not stay
    // without its end.
    EXPECT_EQ(events.filter(QRegularExpression("^(end|done)")), QStringList({"end -8", "done -8"}));
    driver->refuse.clear();
    EXPECT_EQ(run(new Kkt::XReportTask(QStringLiteral("Иванов"), QString())).errorCode, 0);
}

// Both requests are made before the event loop turns, so the driver has not reported yet and the
// second must join the connection under way.
TEST_F(OrbekDevice, ConnectionFuturesFollowTheDriver)
{
    const QFuture<bool> first = device->kktConnect();
    const QFuture<bool> second = device->kktConnect();
    ASSERT_TRUE(waitFor(first) && waitFor(second));
    EXPECT_TRUE(first.result() && second.result());
    EXPECT_EQ(driver->connects, 1) << "a connection under way answers every caller";
    EXPECT_TRUE(device->isConnected());
    // On an open connection the future is finished on return, hence no wait before it is checked,
    // and the driver is not called again.
    const QFuture<bool> again = device->kktConnect();
    EXPECT_TRUE(again.isFinished() && again.result());
    EXPECT_EQ(driver->connects, 1);

    // The result is the connection state reached, not the success of the call, so false is the
    // expected answer to a disconnect.
    const QFuture<bool> off = device->kktDisconnect();
    ASSERT_TRUE(waitFor(off));
    EXPECT_FALSE(off.result());
    EXPECT_FALSE(device->isConnected());
    const QFuture<bool> offAgain = device->kktDisconnect();
    EXPECT_TRUE(offAgain.isFinished() && !offAgain.result());

    // The driver now reports a closed state for its attempt, and the future must end with false
    // instead of staying open.
    driver->opens = false;
    const QFuture<bool> failed = device->kktConnect();
    ASSERT_TRUE(waitFor(failed));
    EXPECT_FALSE(failed.result());
}

// Sharing needs both the number 2 as Port and an explicit false for const_connection. Without
// const_connection the connection counts as held, and a Port that is absent or a string such as
// "2" reads as -1.
TEST_F(OrbekDevice, OnlyANetworkRegisterWithoutAHeldConnectionIsShared)
{
    struct Case
    {
        QJsonObject settings;
        bool shared;
        int port;
    };
    const Case cases[] = {
        {{{"Port", 2}, {"const_connection", false}}, true, 2},
        {{{"Port", 2}}, false, 2},
        {{{"Port", 1}, {"const_connection", false}}, false, 1},
        {{{"const_connection", false}}, false, -1},
        {{{"Port", "2"}, {"const_connection", false}}, false, -1},
    };
    for (const Case& c : cases) {
        make(c.settings);
        EXPECT_EQ(device->isShared(), c.shared) << QJsonDocument(c.settings).toJson().constData();
        EXPECT_EQ(device->port(), c.port);
    }
    // Fixes the status task's place as the second of the service tasks, which a change to that
    // list has to keep.
    EXPECT_EQ(device->statusTask(), device->serviceTasks().at(1));
}

// Runs the service tasks twice on one device: the first round fills the row, the second shows what
// a changed or thinner answer does to the values already there.
TEST_F(OrbekDevice, ServiceAnswersFillTheDeviceInformation)
{
    // The first round takes the full answer; the second gets the one with only another serial
    // number, which is what makes the serial change.
    driver->answers["getDeviceInfo"] = {
        {R"({"deviceInfo":{"model":69,"modelName":"Орбек-69","serial":"00106100000001","configurationVersion":"5.8.100",
             "ffdVersion":"1.2","fnFfdVersion":"1.2","firmwareVersion":"5.8","receiptLineLength":48,"receiptLineLengthPix":576}})", 0, {}},
        {R"({"deviceInfo":{"serial":"00106100000002"}})", 0, {}}};
    // Built at run time, because the device compares the register's clock with the current time
    // and a fixed date would count as a clock error.
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    driver->answers["getDeviceStatus"] = {{QStringLiteral(R"({"deviceStatus":{"shift":"opened","currentDateTime":"%1"}})").arg(now), 0, {}}};
    driver->answers["getFnInfo"] = {{R"({"fnInfo":{"serial":"9999078900001","execution":"ФН-1.2","livePhase":"fiscalMode",
        "containsKeysUpdaterServerUri":true,"numberOfRegistrations":2,"registrationsRemaining":28,
        "validityDate":"2026-03-01T00:00:00+03:00","version":"fn v 2.0"}})", 0, {}}};
    driver->answers["ofdExchangeStatus"] = {{R"({"errors":{"lastSuccessConnectionDateTime":"2024-01-31T12:00:00+03:00",
        "network":{"description":"нет сети"},"fn":{"code":0}},"status":{"notSentCount":3,"notSentFirstDocNumber":17}})", 0, {}}};
    driver->answers["getRegistrationInfo"] = {{R"({"device":{"registrationNumber":"0000000001002292"},"ofd":{"name":"Такском"},
        "organization":{"name":"ООО «Велмора»","vatin":"7701234567","address":"Москва","taxationTypes":["osn"]}})", 0, {}}};
    QStringList serialChanges;
    int dateErrors = 0;
    QObject::connect(device.get(), &Kkt::IDevice::serialNumberActuallyChanged,
                     [&](const QString& from, const QString& to) { serialChanges << from + ">" + to; });
    QObject::connect(device.get(), &Kkt::IDevice::dateTimeIsError, [&](const QDateTime&) { ++dateErrors; });

    QFuture<bool> update = device->runServiceTasks();
    ASSERT_TRUE(waitFor(update));
    EXPECT_TRUE(update.result());
    EXPECT_EQ(device->modelCode(), 69);
    EXPECT_EQ(device->row().serialNumber, QStringLiteral("00106100000001"));
    EXPECT_EQ(device->row().configurationVersion, QStringLiteral("5.8.100"));
    EXPECT_EQ(device->receiptLineLengthPix(), 576);
    EXPECT_EQ(device->shiftStateName(), QStringLiteral("opened"));
    EXPECT_EQ(dateErrors, 0);
    EXPECT_EQ(device->row().fnNumber, QStringLiteral("9999078900001"));
    EXPECT_TRUE(device->fnContainsKeysUpdaterServerUri());
    EXPECT_FALSE(device->fnCriticalError());
    // Times are kept as UTC seconds: midnight of 1 March at +03:00 is 21:00 of 28 February in UTC.
    // Likewise 12:00 at +03:00 becomes 09:00 in the next check.
    EXPECT_EQ(device->row().fnValidityDate, QDateTime(QDate(2026, 2, 28), QTime(21, 0), Qt::UTC).toSecsSinceEpoch());
    EXPECT_EQ(device->row().lastSuccessConnectionAt, QDateTime(QDate(2024, 1, 31), QTime(9, 0), Qt::UTC).toSecsSinceEpoch());
    EXPECT_EQ(device->row().notSentCount, 3);
    EXPECT_EQ(device->row().networkError, QStringLiteral("нет сети"));
    EXPECT_EQ(device->row().organizationAddress, QStringLiteral("Москва"));
    EXPECT_EQ(device->row().taxationTypes, QJsonArray({"osn"}));
    EXPECT_TRUE(serialChanges.isEmpty()) << "a first serial number is no change";

    // This answer has no currentDateTime, which must raise the clock error that the first round
    // did not.
    driver->answers["getDeviceStatus"] = {{R"({"deviceStatus":{"shift":"closed"}})", 0, {}}};
    // With the organization absent from the answer, its name and taxation types from the first
    // round must be emptied, not kept.
    driver->answers["getRegistrationInfo"] = {{R"({"device":{}})", 0, {}}};
    update = device->runServiceTasks();
    ASSERT_TRUE(waitFor(update));
    EXPECT_EQ(serialChanges, QStringList{"00106100000001>00106100000002"});
    EXPECT_EQ(dateErrors, 1) << "a register without a clock reading is off by more than 300 s";
    EXPECT_TRUE(device->row().organizationName.isEmpty());
    EXPECT_TRUE(device->row().taxationTypes.isEmpty());
}

// The object has the same nine keys whatever the register leaves out, so its reader need not test
// for absent ones.
TEST_F(OrbekDevice, OperatorDiagnosticsAreOneFlatObject)
{
    driver->answers["ofdExchangeStatus"] = {{R"({"errors":{"fn":{"code":0}}})", 0, {}}};
    QFuture<QJsonObject> diagnostics = device->ofdDiagnostics();
    ASSERT_TRUE(waitFor(diagnostics));
    const QJsonObject flat = diagnostics.result();
    EXPECT_EQ(flat.size(), 9);
    // The default -1 tells a real code 0 from a value that is absent or not a number.
    EXPECT_EQ(flat.value("fnCode").toInt(-1), 0);
    // A key that is absent would give an undefined value, for which isNull() is false, so this
    // demands a key that is present and null.
    EXPECT_TRUE(flat.value("ofdDescription").isNull());
    EXPECT_FALSE(flat.contains("notSentCount"));

    // A failed query gives an empty object, which sets it apart from an answer whose fields are
    // merely null.
    driver->answers["ofdExchangeStatus"] = {{QString(), 5, QStringLiteral("нет связи")}};
    diagnostics = device->ofdDiagnostics();
    ASSERT_TRUE(waitFor(diagnostics));
    EXPECT_TRUE(diagnostics.result().isEmpty());
}

// Paths and servers the library would load code or data from reach it only
// when this terminal's own settings screen wrote them.
TEST(OrbekLocalPaths, OnlyValuesWrittenHereReachTheLibrary)
{
    // Port is an ordinary setting and passes. The empty DocumentsJournalPath is not reported as
    // dropped, as there is no value to hold back.
    const QJsonObject synced{{"type", "orbek"},
                             {"Port", 2},
                             {"ScriptsPath", "/tmp/evil"},
                             {"RemoteServerAddr", "127.0.0.1:9000"},
                             {"DocumentsJournalPath", ""}};
    QStringList dropped;
    // Has to come before remember() below, while no value has been recorded as written on this
    // terminal.
    QJsonObject passed = Orbek::LocalPathSettings::filter(synced, &dropped);
    // The order is the filter's own: a QJsonObject keeps its keys sorted, which would put
    // RemoteServerAddr first.
    EXPECT_EQ(dropped, QStringList({"ScriptsPath", "RemoteServerAddr"}));
    EXPECT_FALSE(passed.contains("ScriptsPath"));
    EXPECT_EQ(passed.value("Port").toInt(), 2);

    // Only the server address is remembered, so it passes the next filter while ScriptsPath is
    // still dropped.
    Orbek::LocalPathSettings::remember({{"type", "orbek"}, {"RemoteServerAddr", "127.0.0.1:9000"}});
    // Emptied so that the next check sees the names of the second call alone.
    dropped.clear();
    passed = Orbek::LocalPathSettings::filter(synced, &dropped);
    EXPECT_EQ(dropped, QStringList{"ScriptsPath"});
    EXPECT_EQ(passed.value("RemoteServerAddr").toString(), QStringLiteral("127.0.0.1:9000"));
}

TEST(OrbekLog, TheLogLineMasksTheBuyerAndIsCut)
{
    // The 2000 characters in `items` push the line over its limit. QJsonObject sorts its keys, so
    // clientInfo comes before items and the masked contact stays within the part that is kept.
    const QJsonObject task{{"type", "sell"}, {"clientInfo", QJsonObject{{"emailOrPhone", "guest@example.org"}}},
                           {"items", QJsonArray{QString(2000, 'x')}}};
    const QByteArray line = Orbek::KktDevice::logText(task);
    EXPECT_EQ(line.size(), 1024);
    EXPECT_FALSE(line.contains("guest@example.org"));
    EXPECT_TRUE(line.contains(R"("emailOrPhone":"***")"));
}

} // namespace
