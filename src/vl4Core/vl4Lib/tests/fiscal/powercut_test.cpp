// A power cut (not a kill) while fiscal tasks go to the register: the store
// lies on a file system of its own (an ext4 image on a loop device), the
// program that queues the tasks (fiscal/helper) is killed once the n-th task
// is in the register's fiscal memory, and at that moment the file system is
// shut down without writing back what was not synced, as a power cut leaves
// it. The register's fiscal memory lies outside, as a register's own does.
// After the restart (of the machine: the second run is in another boot)
// nothing on the register is unknown to the store (its task completed, failed
// as never to be sent again, or kept for a person to check on the register),
// nothing is on it twice, and no task is left in flight. Needs root, loop devices and mkfs.ext4; skipped without them.

#include <gtest/gtest.h>

#include "tempstore.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// The ext4 (and XFS) shutdown request, and its flag that writes nothing back.
const unsigned long ShutdownRequest = _IOR('X', 125, quint32);
constexpr quint32 NoLogFlush = 2;

// What the last command that failed said, for the failure's message.
QString lastCommandFailure;

bool commandSucceeds(const QString& program, const QStringList& args)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    const bool ok =
        process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ok)
        lastCommandFailure = program + QLatin1Char(' ') + args.join(QLatin1Char(' ')) + QStringLiteral(": ") +
                             QString::fromLocal8Bit(process.readAll()).trimmed();
    return ok;
}

QStringList memoryLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

class PowerCut : public testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        const QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.ext4"),
                                                            {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        if (::geteuid() != 0 || mkfs.isEmpty())
            GTEST_SKIP() << "a power cut is emulated on a loop-mounted ext4: needs root and mkfs.ext4";
        m_image = m_dir.filePath(QStringLiteral("disk.img"));
        m_mount = m_dir.filePath(QStringLiteral("disk"));
        QFile image(m_image);
        ASSERT_TRUE(image.open(QIODevice::WriteOnly) && image.resize(64 << 20));
        image.close();
        ASSERT_TRUE(QDir().mkpath(m_mount));
        ASSERT_TRUE(commandSucceeds(mkfs, {QStringLiteral("-q"), QStringLiteral("-F"), m_image}));
        // Once: a system without loop devices is told at once.
        if (!mount(0))
            GTEST_SKIP() << "no loop device could be mounted here";
        ::sync(); // the new file system itself is on the disk
    }
    void TearDown() override
    {
        if (m_mounted)
            unmount();
    }

    // Tests running beside this one take loop devices too: a free device found
    // by the mount may be taken by another before it is set up, and the mount
    // is tried again (within a safety limit).
    bool mount(int safetyMs = 60000)
    {
        const QDeadlineTimer deadline(safetyMs);
        do {
            m_mounted =
                commandSucceeds(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), m_image, m_mount});
        } while (!m_mounted && !deadline.hasExpired());
        return m_mounted;
    }
    // A file system just shut down may be busy for a moment, and its loop
    // device is let go of after the unmount: only then does the next mount
    // read the disk as the cut left it. A mount namespace made meanwhile
    // holds a copy of the mount, and with it the device, until it ends (the
    // tests that make one never run beside this one: RESOURCE_LOCK).
    bool unmount()
    {
        const QDeadlineTimer deadline(60000);
        while (!commandSucceeds(QStringLiteral("umount"), {m_mount})) {
            if (deadline.hasExpired())
                return false;
        }
        m_mounted = false;
        for (;;) {
            QProcess loops;
            loops.start(QStringLiteral("losetup"), {QStringLiteral("-j"), m_image});
            if (!loops.waitForFinished(10000) || deadline.hasExpired()) {
                lastCommandFailure = QStringLiteral("the loop device of %1 was not let go of after the unmount "
                                                    "(does a mount namespace hold a copy of the mount?)")
                                         .arg(m_image);
                return false;
            }
            if (loops.readAllStandardOutput().trimmed().isEmpty())
                return true;
        }
    }
    // The power goes: what the file system holds unsynced is lost.
    bool cutPower()
    {
        const int fd = ::open(QFile::encodeName(m_mount).constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        quint32 flags = NoLogFlush;
        const bool cut = ::ioctl(fd, ShutdownRequest, &flags) == 0;
        ::close(fd);
        return cut && unmount() && mount();
    }

    QTemporaryDir m_dir;
    QString m_image;
    QString m_mount;
    bool m_mounted = false;
};

// The task a line of fiscal memory holds: "Sell <k>" (sale k is paid k.00 by
// card), or the cash task's name and sum.
QString taskOfLine(const QString& line)
{
    const QString name = line.section(QLatin1Char(' '), 0, 0);
    const QJsonObject form = QJsonDocument::fromJson(line.section(QLatin1Char(' '), 1).toUtf8()).object();
    if (name != QLatin1String("CashIn") && name != QLatin1String("CashOut")) {
        for (const QJsonValue& payment : form.value("payments").toArray()) {
            if (payment.toObject().value("kind").toInt() == 1)
                return QStringLiteral("Sell %1").arg(payment.toObject().value("sum").toInt() / 100);
        }
    }
    return QStringLiteral("%1 %2").arg(name).arg(form.value("sum").toInt());
}

// The task a journal row tells of: a sale by the receipt it names or its
// request (in roubles), a cash task by its request or its queued form.
QString taskOfRow(const QString& name, const QString& body, const QString& message)
{
    const QRegularExpressionMatch receipt = QRegularExpression(QStringLiteral("receipt-(\\d+)")).match(message);
    if (receipt.hasMatch())
        return QStringLiteral("Sell %1").arg(receipt.captured(1));
    const QJsonObject request = QJsonDocument::fromJson(body.toUtf8()).object();
    if (request.contains("cashSum"))
        return QStringLiteral("%1 %2").arg(name).arg(qRound(request.value("cashSum").toDouble() * 100));
    if (request.contains("sum"))
        return QStringLiteral("%1 %2").arg(name).arg(request.value("sum").toInt());
    for (const QJsonValue& payment : request.value("payments").toArray()) {
        if (payment.toObject().value("type").toString() == QLatin1String("1"))
            return QStringLiteral("Sell %1").arg(qRound(payment.toObject().value("sum").toDouble()));
    }
    return name;
}

// The task a row kept for a check holds (its journal row may have been lost
// with the power): a sale by its receipt, a cash task (kind 2 in, 3 out) by
// its sum.
QString taskOfKeptRow(const QString& task, const QString& context)
{
    const QRegularExpressionMatch receipt = QRegularExpression(QStringLiteral("receipt-(\\d+)")).match(context);
    if (receipt.hasMatch())
        return QStringLiteral("Sell %1").arg(receipt.captured(1));
    const QJsonObject form = QJsonDocument::fromJson(task.toUtf8()).object();
    const QString name = form.value("kind").toInt() == 3 ? QStringLiteral("CashOut") : QStringLiteral("CashIn");
    return QStringLiteral("%1 %2").arg(name).arg(form.value("sum").toInt());
}

TEST_P(PowerCut, NothingOnTheRegisterIsForgottenOrDoubled)
{
    constexpr int Tasks = 12;
    const int registered = GetParam();
    const QString store = QDir(m_mount).filePath(QStringLiteral("point.db"));
    const QString memory = m_dir.filePath(QStringLiteral("fiscal-memory.txt"));
    const QStringList args{QStringLiteral("--store"), store, QStringLiteral("--memory"), memory};

    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(QStringLiteral(VL_FISCAL_HELPER),
                args + QStringList{QStringLiteral("mix"), QString::number(Tasks), QStringLiteral("--kill"),
                                   QStringLiteral("registered:%1").arg(registered)});
    ASSERT_TRUE(first.waitForFinished(60000));
    ASSERT_EQ(first.exitStatus(), QProcess::CrashExit) << "the helper was not killed";
    ASSERT_TRUE(cutPower()) << lastCommandFailure.toStdString();
    ASSERT_EQ(memoryLines(memory).size(), registered);

    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(QStringLiteral(VL_FISCAL_HELPER),
                 args + QStringList{QStringLiteral("--boot"), QStringLiteral("after-the-cut"), QStringLiteral("recover")});
    ASSERT_TRUE(second.waitForFinished(60000));
    const QByteArray said = second.readAllStandardOutput();
    ASSERT_EQ(second.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains("DONE")) << said.toStdString();

    QStringList onRegister;
    for (const QString& line : memoryLines(memory))
        onRegister << taskOfLine(line);
    QSet<QString> journaled;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("powercut"));
    db.setDatabaseName(store);
    ASSERT_TRUE(db.open());
    {
        const QStringList rows = TempStore::column(
            db, QStringLiteral("SELECT name || char(31) || COALESCE(body, '') || char(31) || COALESCE(error_message, '') "
                               "FROM kkt_task WHERE is_completed = 1 OR error_code IN (-12, -15)"));
        for (const QString& row : rows) {
            const QStringList fields = row.split(QChar(31));
            journaled.insert(taskOfRow(fields.value(0), fields.value(1), fields.value(2)));
        }
        const QStringList kept = TempStore::column(
            db, QStringLiteral("SELECT task || char(31) || COALESCE(context, '') FROM kkt_task_queue WHERE state IN (3, 4)"));
        for (const QString& row : kept)
            journaled.insert(taskOfKeptRow(row.section(QChar(31), 0, 0), row.section(QChar(31), 1)));
        // Rows kept for a check (states 3 and 4) name their receipt; none
        // is still queued, sent or answered without its end.
        EXPECT_EQ(TempStore::column(db, QStringLiteral("SELECT COUNT(*) FROM kkt_task_queue WHERE state NOT IN (3, 4)")),
                  QStringList{"0"});
        EXPECT_EQ(TempStore::column(db, QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("powercut"));

    for (const QString& task : QSet<QString>(onRegister.cbegin(), onRegister.cend())) {
        EXPECT_TRUE(journaled.contains(task)) << task.toStdString() << " is on the register, unknown to the journal";
        EXPECT_EQ(onRegister.count(task), 1) << task.toStdString() << " is on the register more than once";
    }
}

// The first task (a sale), one in the middle, and the last one queued.
INSTANTIATE_TEST_SUITE_P(KilledOnceTheTaskIsRegistered, PowerCut, testing::Values(1, 6, 12));

} // namespace
