// Log capture: every Qt message and every logMessage() call reaches the system
// log, and the log store from the threshold up; secrets are masked in both.
#include "backgroundtest.h"

#include "appcore/flowargsmask.h"
#include "services/logs/ilogservice.h"
#include "utils/logmessage.h"

#include <QTemporaryDir>

#include <syslog.h>

#include <memory>

using namespace bgtest;

namespace {

// The least that makes the log service concrete: run() and stop() do nothing, so the tests see
// capturing alone and the fixture starts the writer itself.
class CaptureService : public ILogService
{
public:
    using ILogService::ILogService;
    void run() override {}
    void stop() override {}
};

struct StoredLine
{
    int level;
    QString message;
    QString file;
    QString function;
    int line;
};

class LogCaptureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The threshold is global to the process. 0 lets all levels into the store, and TearDown
        // puts it back so that a test that raised it does not affect the next one.
        logStoreThreshold.store(0);
        service = std::make_unique<CaptureService>(nullptr);
        service->writer().setLocation(dir.path());
        service->writer().start();
        // The recorder's sink is in place before SetUp runs, so whatever the service logs while it
        // starts is dropped here.
        recorder.clear();
    }
    void TearDown() override
    {
        service.reset();
        logStoreThreshold.store(0);
    }

    // The stored lines whose message contains `part`.
    QList<StoredLine> stored(const QString& part)
    {
        // Lines are queued and written later, so the file is read after a finished flush; without
        // it a line just logged could seem to be missing.
        EXPECT_TRUE(waitFinished(service->writer().flush()));
        QList<StoredLine> lines;
        StoreReader store(service->writer().filePath());
        // The ids are read first and then each column by its own query, since StoreReader gives
        // one value or one column at a time. The text is matched in C++, so characters such as %
        // or _ in `part` have no special meaning.
        const QVariantList ids = store.column(QStringLiteral("SELECT id FROM logs ORDER BY id"));
        for (const QVariant& id : ids) {
            const QString where = QStringLiteral(" FROM logs WHERE id = %1").arg(id.toInt());
            const QString message = store.scalar(QStringLiteral("SELECT message") + where).toString();
            if (!message.contains(part))
                continue;
            lines.append({store.scalar(QStringLiteral("SELECT level") + where).toInt(), message,
                          store.scalar(QStringLiteral("SELECT file") + where).toString(),
                          store.scalar(QStringLiteral("SELECT function") + where).toString(),
                          store.scalar(QStringLiteral("SELECT line") + where).toInt()});
        }
        return lines;
    }

    // Gives the priority of the first matching record. -1 means no match and cannot be mistaken
    // for a real priority, as those start at 0.
    int priorityOf(const QString& part) const
    {
        for (const SystemLogRecorder::Record& record : recorder.records()) {
            if (record.text.contains(part))
                return record.priority;
        }
        return -1;
    }

    // Members are destroyed in reverse order: the service lets go of its store before the folder
    // is deleted, and the recorder's sink is taken out last.
    SystemLogRecorder recorder;
    QTemporaryDir dir;
    std::unique_ptr<CaptureService> service;
};

} // namespace

TEST_F(LogCaptureTest, QtMessagesReachTheSystemLogByTypeAndTheStoreFromTheThreshold)
{
    qDebug("debug-one");
    qInfo("info-one");
    qWarning("warning-one");
    qCritical("critical-one");
    // The handler is called directly because qFatal() would end the test process.
    QMessageLogContext fatalContext("fatal.cpp", 9, "die", "default");
    ILogService::messageHandler(QtFatalMsg, fatalContext, QStringLiteral("fatal-one"));

    // The stored levels rise with severity and are not the numbers of QtMsgType, where info is 4
    // and warning is 1. In the system log a warning and a critical message share LOG_ERR, so only
    // the store tells them apart, as 2 and 3.
    const struct {
        const char* text;
        int priority;
        int level;
    } cases[] = {{"debug-one", LOG_DEBUG, 0},
                 {"info-one", LOG_INFO, 1},
                 {"warning-one", LOG_ERR, 2},
                 {"critical-one", LOG_ERR, 3},
                 {"fatal-one", LOG_CRIT, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(priorityOf(QString::fromLatin1(c.text)), c.priority);
        const QList<StoredLine> lines = stored(QString::fromLatin1(c.text));
        // Exactly one line also rules out storing a message twice; the assertion has to stop the
        // test before lines[0] is read from an empty list.
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(lines[0].level, c.level);
    }
    EXPECT_EQ(stored(QStringLiteral("fatal-one")).value(0).file, QStringLiteral("fatal.cpp"));
    EXPECT_EQ(stored(QStringLiteral("fatal-one")).value(0).function, QStringLiteral("die"));
    EXPECT_EQ(recorder.matching(QStringLiteral("debug-one")), QStringList{"debug-one"})
        << "a Qt message reaches the system log without file, line or function";

    // The threshold itself is included: with 2, debug (0) stays out of the store and warning (2)
    // goes in.
    logStoreThreshold.store(2);
    qDebug("debug-two");
    qWarning("warning-two");
    EXPECT_EQ(priorityOf(QStringLiteral("debug-two")), LOG_DEBUG);
    EXPECT_TRUE(stored(QStringLiteral("debug-two")).isEmpty()) << "below the threshold: system log only";
    EXPECT_EQ(stored(QStringLiteral("warning-two")).size(), 1);

    // 100 lies above the highest level, 4, so even a critical message (3) stays out while the
    // system log still gets it.
    logStoreThreshold.store(100);
    qCritical("critical-three");
    EXPECT_EQ(priorityOf(QStringLiteral("critical-three")), LOG_ERR);
    EXPECT_TRUE(stored(QStringLiteral("critical-three")).isEmpty()) << "uploading switched off stores nothing";
}

TEST_F(LogCaptureTest, LogMessageLinesCarryTheirPlaceInTheSystemLogAndInTheStore)
{
    logMessage(QStringLiteral("m-text"), "a", "f", 7, 1);
    // In the system log the place comes first, as file, line and function: "a", 7 and "f" before
    // the text. The store keeps the same parts in columns of their own.
    EXPECT_EQ(recorder.matching(QStringLiteral("m-text")), QStringList{"a 7 f m-text"});
    EXPECT_EQ(priorityOf(QStringLiteral("m-text")), LOG_INFO);
    const QList<StoredLine> lines = stored(QStringLiteral("m-text"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].message, QStringLiteral("m-text")) << "the store keeps the raw message";
    EXPECT_EQ(lines[0].file, QStringLiteral("a"));
    EXPECT_EQ(lines[0].function, QStringLiteral("f"));
    EXPECT_EQ(lines[0].line, 7);
    EXPECT_EQ(lines[0].level, 1);

    // A default context has null pointers for file and function and 0 for the line. The handler
    // must cope with them, and the row reads back with empty texts.
    ILogService::messageHandler(QtWarningMsg, QMessageLogContext(), QStringLiteral("no-context"));
    const QList<StoredLine> bare = stored(QStringLiteral("no-context"));
    ASSERT_EQ(bare.size(), 1);
    EXPECT_EQ(bare[0].file, QString(""));
    EXPECT_EQ(bare[0].function, QString(""));
    EXPECT_EQ(bare[0].line, 0);

    // Emptied so that the count below is that of the empty message alone. The two lines accepted
    // by the writer are then "m-text" and "no-context".
    recorder.clear();
    ILogService::messageHandler(QtWarningMsg, QMessageLogContext(), QString());
    EXPECT_EQ(recorder.records().size(), 1) << "an empty message still reaches the system log";
    EXPECT_EQ(service->writer().acceptedCount(), 2u) << "but is not stored";
}

TEST_F(LogCaptureTest, SecretsNeverReachTheSystemLogOrTheStoreInTheClear)
{
    // The password is passed as a QString and is printed in quotes, which stay around the mask;
    // the plain pieces before and after it are joined as they are.
    VL_LOG_WARNING("[DEVICE] op=connect login=admin password=", QStringLiteral("s3cr3t!"), " port=5555");
    qWarning("mqtt pin=4821 token=abc.def Bearer zz9");
    // A missing secret proves little by itself, since a lost line would pass too. The comparisons
    // after the loop show that both lines did arrive, with the values masked.
    for (const QString& secret : {QStringLiteral("s3cr3t!"), QStringLiteral("4821"), QStringLiteral("abc.def"),
                                  QStringLiteral("zz9")}) {
        EXPECT_TRUE(recorder.matching(secret).isEmpty()) << secret.toStdString();
        EXPECT_TRUE(stored(secret).isEmpty()) << secret.toStdString();
    }
    EXPECT_EQ(stored(QStringLiteral("[DEVICE]")).value(0).message,
              QStringLiteral("[DEVICE] op=connect login=admin password=\"***\" port=5555"));
    EXPECT_EQ(recorder.matching(QStringLiteral("mqtt")).value(0), QStringLiteral("mqtt pin=*** token=*** Bearer ***"));
}

TEST_F(LogCaptureTest, DestroyingTheServiceGivesTheLinesBackToQt)
{
    // Checked first so that the null values after the reset show a real change and not a hook that
    // was never set.
    EXPECT_EQ(ILogService::instance(), service.get());
    EXPECT_EQ(logMessageHook.load(), &ILogService::logHook);
    service.reset();
    EXPECT_EQ(ILogService::instance(), nullptr);
    EXPECT_EQ(logMessageHook.load(), nullptr);
    // Installing null puts Qt's default handler back and returns the one that was active, which is
    // how the test learns what the service left installed.
    const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    EXPECT_NE(previous, &ILogService::messageHandler) << "Qt's own output is back";
    recorder.clear();
    // The recorder's sink is still in place here, so a message still passing through the service's
    // handler would show up in it.
    qWarning("after-the-service");
    EXPECT_TRUE(recorder.records().isEmpty());
}

// The cases fix where a value ends: at the closing quote, at & in a URL, at a comma, or at the end
// of a whole {...} object. They also fix what must stay as it is: "spinner" merely contains "pin",
// and "Pin" and "Token" as values are not keys.
TEST(LogTextMask, MasksTheValuesOfSecretKeysAndBearerTokens)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"[FLOW] name=create_order args={\"table\":3}", "[FLOW] name=create_order args={\"table\":3}"},
        {"{\"pin\":\"1234\",\"name\":\"Anna\"}", "{\"pin\":\"***\",\"name\":\"Anna\"}"},
        {"QJsonObject({\"password\":\"p w\"})", "QJsonObject({\"password\":\"***\"})"},
        {"url=https://h/x?token=abc&x=1", "url=https://h/x?token=***&x=1"},
        {"pincode: 0000, table: 4", "pincode: ***, table: 4"},
        {"api_key='k-1' host=127.0.0.1", "api_key='***' host=127.0.0.1"},
        {"client_secret={\"a\":1} next=2", "client_secret=*** next=2"},
        {"Authorization: Bearer a.b.c", "Authorization: Bearer ***"},
        {"spinner=3 keyboard=on", "spinner=3 keyboard=on"},
        {"op=impersonate user=\"Pin\" \"Token\"", "op=impersonate user=\"Pin\" \"Token\""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FlowArgsMask::maskedText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}
