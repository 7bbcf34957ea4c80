// Mass operations: a file of tasks in the register's own vocabulary, as one
// JSON text or (a ".txt" file) one task per line. Every task is checked as
// any task sent unchanged; a malformed entry is reported and skipped and the
// others run, each reported as progress.

#include "devicefixture.h"
#include "services/kkt/massoperation.h"
#include "services/kkt/taskbodycheck.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Each test gets its own directory and its own progress list, filled by runFile while the
// operation runs.
class MassOperationTest : public DeviceFixture
{
protected:
    // Writes the content under the given name, has the file chooser return that path, starts the
    // operation and waits for its one answer, whose arguments it returns. The registers must be
    // started first. It returns a value, so its checks are EXPECT_: a fatal ASSERT_ compiles only
    // in a void function.
    QStringList runFile(const QString& uuid, const QString& name, const QByteArray& content)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        // The path is captured by value because the chooser stays set in the service after this
        // function returns.
        kkt->setFileChooser([path] { return path; });
        // Each call adds one more connection, so after a second runFile in a test every progress
        // text would be recorded twice. Compare progress only in a test that calls it once.
        QObject::connect(kkt.get(), &IService::push, kkt.get(), [this](PushType type, QString text, bool) {
            if (type == PushType::Progress)
                progress << text;
        });
        JsCallback callback;
        kkt->massOperation(uuid, callback.function);
        EXPECT_TRUE(waitUntil([&] { return callback.callCount() == 1; }, 30000));
        return callback.last();
    }

    QTemporaryDir files;
    QStringList progress;
};

TEST_F(MassOperationTest, AJsonFileOnTheMockRegisterRunsItsTasksAndReportsTheMalformedOnes)
{
    const QString reg = addRegister(QStringLiteral("Касса 1"), 1);
    startRegisters(1);
    const QStringList answer = runFile(reg, QStringLiteral("tasks.json"), R"([
        {"type": "openShift", "operator": {"name": "Иванов"}},
        {"type": "formatFiscalStorage"},
        7,
        {"type": "reportX", "operator": {"name": "Иванов"}}
    ])");
    // Every task sent succeeded: a success that tells the entries it skipped.
    ASSERT_EQ(answer.size(), 2) << answer.join('|').toStdString();
    EXPECT_EQ(answer.value(0), QStringLiteral("false"));
    // Entries are numbered from 1 by their place in the file, and each skipped one gives a line of
    // its own ending in a newline.
    EXPECT_EQ(answer.value(1), QStringLiteral("Задание 2 пропущено: Неизвестный тип задания \"formatFiscalStorage\"\n"
                                              "Задание 3 пропущено: задание должно быть объектом JSON\n"));
    // The total counts all four entries, the skipped ones too, while the first number counts only
    // the tasks that ran: it ends at 2 of 4.
    EXPECT_EQ(progress, QStringList({"Выполнено 1 из 4 заданий", "Выполнено 2 из 4 заданий"}));
    // Comes before the count, so that a journal row still waiting to be written cannot pass for a
    // missing one.
    flushJournal();
    // The service's custom tasks leave no journal rows, whatever the register announces.
    EXPECT_EQ(count(QStringLiteral("kkt_task"), QStringLiteral("created_at >= ? AND name = 'Custom' AND body LIKE '%reportX%'"),
                    {QDateTime::currentSecsSinceEpoch() - 600}),
              0);
}

TEST_F(MassOperationTest, ATxtFileRunsOneTaskPerLineAndSkipsTheBrokenLine)
{
    const QString reg = addRegister(QStringLiteral("Касса"), 1, QStringLiteral("rr_electro"), {});
    startRegisters(1);
    // Cleared after the start, so the list compared below holds only what the file's tasks caused.
    ScriptedRegister::script().executed.clear();
    const QStringList answer = runFile(reg, QStringLiteral("tasks.txt"),
                                       "{\"type\": \"openShift\", \"operator\": {\"name\": \"Иванов\"}}\n"
                                       "{\"type\": \"cashIn\", \"operator\": {\"name\": \"Иванов\"}, \"cashSum\": \n"
                                       "\n"
                                       "{\"type\": \"cashIn\", \"operator\": {\"name\": \"Иванов\"}, \"cashSum\": 100}\n");
    ASSERT_EQ(answer.size(), 2) << answer.join('|').toStdString();
    EXPECT_EQ(answer.value(0), QStringLiteral("false"));
    // Only the beginning is compared: the rest is the JSON parser's own wording.
    EXPECT_TRUE(answer.value(1).startsWith(QStringLiteral("Строка 2 пропущена: Ошибка парсинга JSON: ")))
        << answer.value(1).toStdString();
    // One newline means one report: the blank third line is passed over silently.
    EXPECT_EQ(answer.value(1).count(QLatin1Char('\n')), 1);
    EXPECT_EQ(ScriptedRegister::script().executed, QStringList({"Custom", "Custom"}));
    // The total is 3 for four lines of text: the broken line counts, the blank one does not.
    EXPECT_EQ(progress, QStringList({"Выполнено 1 из 3 заданий", "Выполнено 2 из 3 заданий"}));
}

TEST_F(MassOperationTest, AFileOfOnlyGoodTasksAnswersWithoutArgumentsAndAnErrorAnswerIsCollected)
{
    const QString reg = addRegister(QStringLiteral("Касса"), 1, QStringLiteral("rr_electro"), {});
    startRegisters(1);
    // A single object outside an array is taken as a file of one task.
    EXPECT_EQ(runFile(reg, QStringLiteral("one.json"), R"({"type": "getDeviceStatus"})"), QStringList());
    // Set only after the first file has run, or its task would use up the one failure meant for
    // the first task of the second file.
    ScriptedRegister::script().failNext = 1;
    ScriptedRegister::script().failCode = 12;
    ScriptedRegister::script().failText = QStringLiteral("Смена не открыта");
    EXPECT_EQ(runFile(reg, QStringLiteral("two.json"), R"([{"type": "getDeviceStatus"}, {"type": "getFnInfo"}])"),
              QStringList({"Не удалось выполнить задание", "Смена не открыта. Код ошибки: 12 (Задание 1) \n"}));
}

TEST_F(MassOperationTest, EarlyRefusals)
{
    const QString reg = addRegister(QStringLiteral("Касса"), 1, QStringLiteral("rr_electro"), {});
    startRegisters(1);
    // The same empty list succeeds below with a known register, so this refusal comes from the
    // device lookup and not from the content.
    EXPECT_EQ(runFile(QStringLiteral("no-such"), QStringLiteral("a.json"), "[]"), QStringList{"Устройство не найдено"});
    EXPECT_TRUE(runFile(reg, QStringLiteral("b.json"), "12").value(0).startsWith(QStringLiteral("Ошибка парсинга JSON: ")));
    // An empty list is no error: it answers like a file whose tasks all succeeded.
    EXPECT_EQ(runFile(reg, QStringLiteral("c.json"), "[]"), QStringList());
    // A closed file picker answers with its own text, nothing run.
    kkt->setFileChooser([] { return QString(); });
    JsCallback cancelled;
    kkt->massOperation(reg, cancelled.function);
    // Read without waiting: the answer must already have come when massOperation returns.
    EXPECT_EQ(cancelled.last(), QStringList({"Файл не выбран"}));
}

// Files that are no task file are refused as a whole, before any task runs;
// a file too large is refused before it is read.
TEST(MassOperationFile, BlankOrOversizedFilesAreRefusedWhole)
{
    QTemporaryDir dir;
    struct Case
    {
        const char* name;
        QByteArray content;
        const char* refusal;
    };
    // With its two brackets this is MaxFileBytes + 2 bytes, just over the limit. It is a valid
    // empty JSON array, so nothing but the size can have it refused.
    const QByteArray tooLarge = "[" + QByteArray(Kkt::MassOperation::MaxFileBytes, ' ') + "]";
    for (const Case& c : {Case{"empty.txt", "", "Ошибка парсинга JSON: "},
                          Case{"blank.txt", " \n\t\n\n", "Ошибка парсинга JSON: "},
                          Case{"blank.json", "\n", "Ошибка парсинга JSON: "},
                          Case{"large.json", tooLarge, "Файл заданий больше 4 МБ"},
                          Case{"large.txt", tooLarge, "Файл заданий больше 4 МБ"}}) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        file.close();
        // Needs no service or register: the plan holds either the tasks read or the error that
        // refuses the file.
        const Kkt::MassOperation::Plan plan = Kkt::MassOperation::read(path, 0);
        EXPECT_TRUE(plan.error.startsWith(QString::fromUtf8(c.refusal))) << plan.error.toStdString();
        EXPECT_TRUE(plan.tasks.isEmpty());
    }
}

// A Mitsu register takes, unchanged, only the commands its driver itself sends.
TEST(MitsuTaskBody, OnlyKnownCommandKindsPass)
{
    struct Case
    {
        const char* xml;
        bool passes;
    };
    // The element name alone does not decide: DO passes with CHECK but not with FN, SET with
    // CASHIER but not with REG, and PRINT only without ALL. The mixed-case Do shows that the
    // name's letter case does not matter.
    for (const Case& c : {Case{"<GET DEV='?' />", true}, Case{"<DO CHECK='BEGIN'/>", true},
                          Case{"<Do SHIFT='OPEN'/>", true}, Case{"<MAKE REPORT='X'/>", true},
                          Case{"<PRINT/>", true}, Case{"<ADD LINE='0'/>", true},
                          Case{"<SET CASHIER='Иванов' INN='770000000001'/>", true},
                          Case{"<DO FN='CLOSE'/>", false}, Case{"<FORMAT ALL='1'/>", false},
                          Case{"<MAKE FISCAL='CLOSE'/>", false}, Case{"<SET REG='1'/>", false},
                          Case{"<PRINT ALL='1'/>", false}}) {
        SCOPED_TRACE(c.xml);
        // The command text travels under the "xml" key, and an empty answer means that the body
        // passes.
        const QString refusal = Kkt::TaskBodyCheck::check(3, QJsonObject{{"xml", QString::fromUtf8(c.xml)}});
        EXPECT_EQ(refusal.isEmpty(), c.passes) << refusal.toStdString();
    }
}

} // namespace
