// A kill -9 that cuts a fiscal task off at the register (a sale, a
// repetition from the task journal), then a start on the same store: the
// register is asked what it did before anything else. The document it made
// is stored as the receipt's fiscal record and completes the journal row; a
// task it never got is sent once more; where it cannot tell, the receipt and
// the row are flagged for a check, and a repetition is refused for good. No
// document is made twice. The program that sells (fiscal/helper) kills
// itself at the point it is given.

#include <gtest/gtest.h>

#include "helperrun.h"

#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

struct HelperStore
{
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("point.db"));
    const QString memory = dir.filePath(QStringLiteral("fiscal-memory.txt"));

    QByteArray run(const QStringList& what) const
    {
        return runHelper(QStringList{QStringLiteral("--store"), store, QStringLiteral("--memory"), memory} + what);
    }
    // The documents the register made of that kind ("Sell", "Custom").
    qsizetype made(const QString& name) const
    {
        return lines(memory).filter(QRegularExpression(QStringLiteral("^%1 ").arg(name))).size();
    }
};

TEST(KillRecovery, ASaleCutOffAtTheRegisterIsStoredOnceFromWhatTheRegisterDid)
{
    // Made, no answer: the register's document is the receipt's record.
    // Taken, never made: the counter stands where it stood, sent once more.
    for (const char* kill : {"registered:1", "taken:1"}) {
        SCOPED_TRACE(kill);
        HelperStore run;
        const QByteArray killed = run.run({QStringLiteral("--kill"), QLatin1String(kill), QStringLiteral("mix"),
                                           QStringLiteral("1")});
        EXPECT_FALSE(killed.contains("SOLD")) << "the kill never came";
        ASSERT_TRUE(run.run({QStringLiteral("recover")}).contains("DONE"));

        EXPECT_EQ(run.made(QStringLiteral("Sell")), 1) << lines(run.memory).join('\n').toStdString();
        StoreLook look(run.store);
        EXPECT_EQ(look.column(QStringLiteral("SELECT kkt_doc_number || ':' || kkt_total FROM receipt_fiscal "
                                             "WHERE receipt_uuid = 'receipt-1'")),
                  QStringList{"1:85000"});
        EXPECT_EQ(look.column(QStringLiteral("SELECT COUNT(*) FROM sync WHERE name = 'receipt_fiscal'")),
                  QStringList{"1"});
        EXPECT_EQ(look.column(QStringLiteral("SELECT COUNT(*) FROM kkt_task_queue")), QStringList{"0"});
        // One completed journal row; none left cut off or to check.
        EXPECT_EQ(look.column(QStringLiteral("SELECT COUNT(*) FROM kkt_task WHERE is_completed = 1")), QStringList{"1"});
        EXPECT_EQ(look.column(QStringLiteral("SELECT COUNT(*) FROM kkt_task WHERE is_completed = 0 AND "
                                             "COALESCE(error_code, 0) <> -16")),
                  QStringList{"0"});
    }
}

TEST(KillRecovery, ARepetitionCutOffAfterTheRegisterMadeTheDocumentIsNeverMadeTwice)
{
    const struct
    {
        const char* name;
        bool registerTells;
    } cases[] = {{"the register tells", true}, {"the register cannot tell", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HelperStore run;
        ASSERT_TRUE(run.run({QStringLiteral("refused")}).contains("REFUSED"));
        EXPECT_EQ(run.made(QStringLiteral("Sell")), 0);
        QString row;
        {
            StoreLook look(run.store);
            row = look.column(QStringLiteral("SELECT uuid FROM kkt_task WHERE is_completed = 0")).value(0);
        }
        ASSERT_FALSE(row.isEmpty());

        // "Повторить", and the kill once the register made the document.
        const QByteArray killed = run.run({QStringLiteral("--kill"), QStringLiteral("registered:1"),
                                           QStringLiteral("repeat")});
        EXPECT_FALSE(killed.contains("REPEATED")) << "the kill never came";
        ASSERT_EQ(run.made(QStringLiteral("Custom")), 1);
        QStringList start{QStringLiteral("recover")};
        if (!c.registerTells)
            start.prepend(QStringLiteral("--no-last-document"));
        ASSERT_TRUE(run.run(start).contains("DONE"));
        {
            StoreLook look(run.store);
            const QStringList journal = look.column(
                QStringLiteral("SELECT is_completed || ':' || COALESCE(error_code, 0) || ':' || "
                               "COALESCE(error_message, '') FROM kkt_task WHERE uuid = ?"),
                {row});
            ASSERT_EQ(journal.size(), 1);
            if (c.registerTells) {
                // The register's document completes the row and is the receipt's record.
                EXPECT_EQ(journal[0], QStringLiteral("1:0:"));
                EXPECT_EQ(look.column(QStringLiteral("SELECT COUNT(*) FROM receipt_fiscal WHERE receipt_uuid = 'receipt-1'")),
                          QStringList{"1"});
                EXPECT_EQ(look.column(QStringLiteral("SELECT COUNT(*) FROM kkt_task_queue")), QStringList{"0"});
            } else {
                // Flagged, naming the receipt and the row; the queue keeps it.
                EXPECT_TRUE(journal[0].startsWith(QStringLiteral("0:-15:Проверьте кассу"))) << journal[0].toStdString();
                EXPECT_TRUE(journal[0].contains(QStringLiteral("№1")) && journal[0].contains(row))
                    << journal[0].toStdString();
                EXPECT_EQ(look.column(QStringLiteral("SELECT COUNT(*) FROM kkt_task_queue WHERE state = 3 AND "
                                                     "json_extract(context, '$.receipt_uuid') = 'receipt-1'")),
                          QStringList{"1"});
            }
            // One row for the task and the recovery's own, nothing more.
            EXPECT_EQ(look.column(QStringLiteral("SELECT COUNT(*) FROM kkt_task")), QStringList{"1"});
        }

        // A second "Повторить" makes no second document, also after the restart.
        const QString again = saidAfter(run.run({QStringLiteral("repeat")}), "REPEATED " + row.toLatin1());
        EXPECT_NE(again, QStringLiteral("ok"));
        EXPECT_EQ(run.made(QStringLiteral("Custom")), 1) << "the repetition made a second document";
    }
}

// A receipt the register refused, sold again and killed once the register
// made it: the start after the kill stores the register's document as the
// receipt's record and closes the refused row, naming the receipt. Its
// "Повторить" is refused then, and the register makes no second document.
TEST(KillRecovery, ARefusedRowOfAReceiptTheRecoveryStoredIsNeverRepeated)
{
    HelperStore run;
    ASSERT_TRUE(run.run({QStringLiteral("refused")}).contains("REFUSED"));
    QString row;
    {
        StoreLook look(run.store);
        row = look.column(QStringLiteral("SELECT uuid FROM kkt_task WHERE is_completed = 0")).value(0);
    }
    ASSERT_FALSE(row.isEmpty());
    const QByteArray killed = run.run({QStringLiteral("--kill"), QStringLiteral("registered:1"), QStringLiteral("mix"),
                                       QStringLiteral("1")});
    EXPECT_FALSE(killed.contains("SOLD")) << "the kill never came";
    ASSERT_TRUE(run.run({QStringLiteral("recover")}).contains("DONE"));
    EXPECT_EQ(run.made(QStringLiteral("Sell")), 1);
    {
        StoreLook look(run.store);
        EXPECT_EQ(look.column(QStringLiteral("SELECT COUNT(*) FROM receipt_fiscal WHERE receipt_uuid = 'receipt-1'")),
                  QStringList{"1"});
        const QString state = look.column(QStringLiteral("SELECT is_completed || ':' || COALESCE(error_code, 0) || ':' "
                                                         "|| COALESCE(error_message, '') FROM kkt_task WHERE uuid = ?"),
                                          {row})
                                  .value(0);
        EXPECT_TRUE(state.startsWith(QStringLiteral("0:-16:")) && state.contains(QStringLiteral("№1")))
            << state.toStdString();
    }
    const QString again = saidAfter(run.run({QStringLiteral("repeat")}), "REPEATED " + row.toLatin1());
    EXPECT_TRUE(again.contains(QStringLiteral("№1"))) << again.toStdString();
    EXPECT_EQ(run.made(QStringLiteral("Custom")), 0) << "the repetition made a second document";
    EXPECT_EQ(run.made(QStringLiteral("Sell")), 1);
}

} // namespace
