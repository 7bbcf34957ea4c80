// Sales while the disk of the store fills up (a small tmpfs in a mount
// namespace of the test's own): the sale the register made while the store
// could not take its answer is kept (in memory and in the side file beside
// the store), the user hears that the store is full, not that the sale
// failed, and the receipt cannot be sold again; once the disk has room (at
// once, or after a kill and a start) its fiscal data are stored, once. A
// sale the full store could not even queue never reaches the register, fails
// with that, and sells again in the same run once there is room.

#include <gtest/gtest.h>

#include "helperrun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Runs the shell script in a mount namespace of its own; its output, or
// nothing (with the exit code) when the namespace could not be made.
QByteArray inMountNamespace(const QString& script, int* exitCode)
{
    QProcess shell;
    shell.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    shell.start(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("/bin/sh"), QStringLiteral("-c"), script});
    const QByteArray out = outputToTheEnd(shell, 120000);
    *exitCode = shell.exitStatus() == QProcess::NormalExit ? shell.exitCode() : -1;
    return out;
}

QString quoted(const QString& path)
{
    return QLatin1Char('\'') + path + QLatin1Char('\'');
}

TEST(FullDisk, ASaleTheRegisterMadeIsKeptUntilTheStoreTakesItAndIsNeverSoldTwice)
{
    {
        QTemporaryDir probe;
        int code = 0;
        inMountNamespace(QStringLiteral("mount -t tmpfs -o size=1m tmpfs %1").arg(quoted(probe.path())), &code);
        if (code != 0)
            GTEST_SKIP() << "a tmpfs cannot be mounted in a mount namespace here (unshare -rm): no full disk to test on";
    }
    for (const bool kill : {true, false}) {
        SCOPED_TRACE(kill ? "killed while the disk is full, started once there is room" : "room comes back at once");
        QTemporaryDir dir;
        const QString disk = dir.filePath(QStringLiteral("disk"));
        const QString out = dir.filePath(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(disk) && QDir().mkpath(out));
        const QString memory = dir.filePath(QStringLiteral("fiscal-memory.txt"));
        const QString helper = quoted(QStringLiteral(VL_FISCAL_HELPER)) + QStringLiteral(" --store ")
                               + quoted(disk + QStringLiteral("/point.db")) + QStringLiteral(" --memory ") + quoted(memory);
        QString script = QStringLiteral("mount -t tmpfs -o size=24m tmpfs %1 || exit 90; ").arg(quoted(disk));
        if (kill)
            script += helper + QStringLiteral(" full; rm -f %1/point.db.filler; ").arg(quoted(disk)) + helper
                      + QStringLiteral(" recover; ");
        else
            script += helper + QStringLiteral(" full free; ");
        script += QStringLiteral("cp %1/point.db* %2/").arg(quoted(disk), quoted(out));
        int code = 0;
        const QByteArray said = inMountNamespace(script, &code);
        ASSERT_EQ(code, 0) << said.toStdString();

        // The user hears that the store is full, and the receipt is not sold again.
        EXPECT_TRUE(saidAfter(said, "SALE2").startsWith(QStringLiteral("Память терминала заполнена")))
            << said.toStdString();
        const QString again = saidAfter(said, "AGAIN");
        EXPECT_TRUE(again.startsWith(QStringLiteral("Чек не может быть зарегистрирован")) && again.contains(QStringLiteral("№2")))
            << again.toStdString();
        // Receipt 3 could not even be queued: it never went, the user hears
        // so, and it sells again in the same run once there is room.
        EXPECT_TRUE(saidAfter(said, "SALE3").contains(QStringLiteral("не сохранено — продайте снова")))
            << said.toStdString();
        EXPECT_TRUE(said.contains(kill ? "DONE" : "STORED")) << said.toStdString();
        if (!kill) {
            EXPECT_EQ(saidAfter(said, "RESALE3"), QStringLiteral("ok")) << said.toStdString();
        }

        // The register made receipts 1 and 2 (and 3, sold again), once each;
        // the store has them.
        const QStringList made = lines(memory).filter(QStringLiteral("Sell "));
        EXPECT_EQ(made.size(), kill ? 2 : 3) << made.join('\n').toStdString();
        StoreLook look(out + QStringLiteral("/point.db"));
        QStringList stored{"receipt-1:1:85000", "receipt-2:2:85000"};
        if (!kill)
            stored << QStringLiteral("receipt-3:3:85000");
        EXPECT_EQ(look.column(QStringLiteral("SELECT receipt_uuid || ':' || kkt_doc_number || ':' || kkt_total "
                                             "FROM receipt_fiscal ORDER BY receipt_uuid")),
                  stored);
        EXPECT_EQ(look.column(QStringLiteral("SELECT COUNT(*) FROM sync WHERE name = 'receipt_fiscal'")),
                  QStringList{QString::number(stored.size())});
        EXPECT_EQ(look.column(QStringLiteral("SELECT COUNT(*) FROM kkt_task_queue")), QStringList{"0"});
        // The side file holds nothing any more.
        QFile kept(out + QStringLiteral("/point.db-kktanswers"));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.read(1), QByteArray(1, '\0'));
    }
}

} // namespace
