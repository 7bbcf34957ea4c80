/*
 * Checks the text of log lines and the path they take. With no hook set, logMessage ends in Qt's
 * message handler, which DirectOutput replaces for its scope to fill the shared directLines; while
 * a LogCapture lives, the lines land in the capture instead. The tests create these guards first,
 * log, and then read the list or the capture, covering level tags, quoting, the call tracer and
 * the text builder.
 */
#include "logcapture.h"
#include "utils/logmessage.h"

#include <gtest/gtest.h>

#include <QJsonObject>

namespace {

QStringList directLines;

void collectQtMessages(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    // The text goes in last, so a "%1" inside a message is not taken for a place marker by a later
    // arg().
    directLines << QStringLiteral("%1|%2|%3").arg(QString::fromUtf8(context.category)).arg(context.line).arg(text);
}

// Captures what logMessage writes through Qt's message streams (no hook installed).
struct DirectOutput {
    // Emptied before the handler goes in, so each guard starts at zero lines and a loop can expect
    // exactly one per case.
    DirectOutput() { directLines.clear(), previous = qInstallMessageHandler(collectQtMessages); }
    ~DirectOutput() { qInstallMessageHandler(previous); }
    QtMessageHandler previous;
};

} // namespace

TEST(LogMessage, WritesTaggedQuotedLinesWithoutAHook)
{
    struct Case {
        int level;
        const char* function;
        QString message;
        QString expected;
    };
    // Levels 0 to 3 give DEBUG, INFO, WARNING and CRITICAL; a null function name prints as
    // nothing, which leaves the two spaces after the 7.
    const QList<Case> cases = {
        {0, "run", QStringLiteral("x"), QStringLiteral("[DEBUG] F.cpp 7 run \"x\"")},
        {2, "G", QStringLiteral("x"), QStringLiteral("[WARNING] F.cpp 7 G \"x\"")},
        {3, "G", QString(), QStringLiteral("[CRITICAL] F.cpp 7 G \"\"")},
        {1, "G", QStringLiteral("a \"b\"\nc"), QStringLiteral("[INFO] F.cpp 7 G \"a \\\"b\\\"\\nc\"")},
        {1, nullptr, QStringLiteral("m"), QStringLiteral("[INFO] F.cpp 7  \"m\"")},
    };
    for (const Case& c : cases) {
        DirectOutput output;
        logMessage(c.message, "F.cpp", c.function, 7, c.level);
        ASSERT_EQ(directLines.size(), 1);
        EXPECT_EQ(directLines.first(), QStringLiteral("default|0|") + c.expected);
    }
}

TEST(LogMessage, LevelsOutsideTheRangeAreDroppedWithoutAHookAndPassedToAHook)
{
    {
        DirectOutput output;
        logMessage(QStringLiteral("x"), "F.cpp", "G", 1, 4);
        logMessage(QStringLiteral("x"), "F.cpp", "G", 1, -1);
        EXPECT_TRUE(directLines.isEmpty());
    }
    DirectOutput output;
    LogCapture capture;
    logMessage(QStringLiteral("x"), "F.cpp", "G", 1, 4);
    ASSERT_EQ(capture.lines().size(), 1);
    EXPECT_EQ(capture.lines().first().level, 4);
    EXPECT_TRUE(directLines.isEmpty()) << "a line is never written to both paths";
}

TEST(LogMessage, CallTracerLogsUnquotedCall)
{
    {
        DirectOutput output;
        LogCallTracer tracer("F.cpp", "G", 85);
        // The tracer is still alive here, so the line comes from its constructor.
        ASSERT_EQ(directLines.size(), 1);
        EXPECT_EQ(directLines.first(), QStringLiteral("default|0|[DEBUG] F.cpp 85 G call"));
    }
    LogCapture capture;
    LogCallTracer tracer("F.cpp", "G", 85);
    ASSERT_EQ(capture.lines().size(), 1);
    EXPECT_EQ(capture.lines().first().message, QStringLiteral("call"));
    EXPECT_EQ(capture.lines().first().level, 0);
}

TEST(LogMessage, LogTextQuotesValuesAndKeepsLiteralPieces)
{
    const QString text = vl::logText("[FLOW] name=", QStringLiteral("a\"b"), " args=",
                                     QJsonObject{{QStringLiteral("k"), 1}});
    EXPECT_EQ(text, QStringLiteral("[FLOW] name=\"a\\\"b\" args=QJsonObject({\"k\":1})"));

    LogCapture capture;
    VL_LOG_WARNING("[X] v=", QStringLiteral("y"));
    ASSERT_EQ(capture.lines().size(), 1);
    EXPECT_EQ(capture.lines().first().file, QStringLiteral("logmessage_test.cpp"));
    EXPECT_EQ(capture.lines().first().level, 2);
    EXPECT_EQ(capture.lines().first().message, QStringLiteral("[X] v=\"y\""));
}
