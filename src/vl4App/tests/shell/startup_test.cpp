// Program identity, the QML network cache, the QML-facing core, and the
// program itself started on an empty data folder.
#include "appidentity.h"
#include "cachingnetworkaccessmanagerfactory.h"
#include "instancelock.h"
#include "qmlappcore.h"
#include "shelltestsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLockFile>
#include <QMetaProperty>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QProcess>
#include <QProcessEnvironment>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Restores the test program's names after a case that sets the product's.
class IdentityGuard
{
public:
    IdentityGuard()
        : m_org(QCoreApplication::organizationName()), m_domain(QCoreApplication::organizationDomain()),
          m_name(QCoreApplication::applicationName()), m_version(QCoreApplication::applicationVersion())
    {
    }
    ~IdentityGuard()
    {
        QCoreApplication::setOrganizationName(m_org);
        QCoreApplication::setOrganizationDomain(m_domain);
        QCoreApplication::setApplicationName(m_name);
        QCoreApplication::setApplicationVersion(m_version);
        for (const char* name : {"VERSION_CODE", "SHORT_APP_NAME", "LONG_APP_NAME"})
            qApp->setProperty(name, QVariant());
    }

private:
    QString m_org, m_domain, m_name, m_version;
};

TEST(StartupTest, IdentityAndBuildProperties)
{
    IdentityGuard guard;
    AppIdentity::apply(*QCoreApplication::instance());
    EXPECT_EQ(QCoreApplication::organizationName(), QStringLiteral("Velmora"));
    EXPECT_FALSE(QCoreApplication::organizationDomain().isEmpty());
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Velmora Kitchen"));
    EXPECT_EQ(QCoreApplication::applicationVersion(), QStringLiteral("2.0.0"));
    const QVariant code = qApp->property("VERSION_CODE");
    EXPECT_EQ(code.typeId(), QMetaType::QString); // a text, not a number
    EXPECT_EQ(code.toString(), QStringLiteral("174"));
    EXPECT_EQ(code.toInt(), 174);
    EXPECT_EQ(qApp->property("SHORT_APP_NAME").toString(), QStringLiteral("kt"));
    EXPECT_EQ(qApp->property("LONG_APP_NAME").toString(), QStringLiteral("kitchen"));

    // The environment reads them back; the sign-in page shows them.
    AppEnv env;
    EXPECT_EQ(env.shortAppName.value(), QStringLiteral("kt"));
    AuthPage page(&env, nullptr, nullptr);
    EXPECT_EQ(page.longVersionString(), QStringLiteral("2.0.0-174-stable"));
    EXPECT_EQ(page.shortVersionString(), QStringLiteral("2.0.0"));
}

TEST(StartupTest, QmlNetworkCacheIsTwentyMebibytesInTheCacheLocation)
{
    CachingNetworkAccessManagerFactory factory;
    QObject owner;
    QNetworkAccessManager* manager = factory.create(&owner);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->parent(), &owner);
    auto* cache = qobject_cast<QNetworkDiskCache*>(manager->cache());
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->maximumCacheSize(), 20971520);
    EXPECT_TRUE(cache->cacheDirectory().startsWith(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)))
        << cache->cacheDirectory().toStdString();
    EXPECT_FALSE(QDir::isRelativePath(cache->cacheDirectory()));
    EXPECT_NE(factory.create(&owner), manager); // a fresh manager each time
}

TEST(StartupTest, QmlAppCorePublishesEnvironmentServicesAndPages)
{
    auto core = std::make_unique<QmlAppCore>();
    const QStringList expected{"qmlEnv", "env", "syncDBService", "localSyncDBService", "kktService", "printService",
                               "authPage", "departamentpage", "receiptitemspage", "orderspage", "recipepage",
                               "settingspage"};
    const QMetaObject* meta = core->metaObject();
    for (const QString& name : expected) {
        const int index = meta->indexOfProperty(name.toLatin1().constData());
        ASSERT_GE(index, 0) << name.toStdString();
        const QMetaProperty property = meta->property(index);
        EXPECT_TRUE(property.isConstant()) << name.toStdString();
        EXPECT_NE(property.read(core.get()).value<QObject*>(), nullptr) << name.toStdString();
    }

    // The settings page's request reaches the engine's connection.
    QSignalSpy retranslate(core.get(), &QmlAppCore::retranslateUI);
    emit core->settingspage()->retranslateUI();
    EXPECT_EQ(retranslate.count(), 1);

    // New items: the first list change plays the sound and serves the arrival;
    // later changes play nothing until the next arrival.
    ReceiptItemsPage* page = core->receiptitemspage();
    QSignalSpy played(page, &ReceiptItemsPage::effectPlayed);
    QSignalSpy count(page, &ReceiptItemsPage::allReceiptItemsCountChanged);
    QSignalSpy flag(&core->env.newReceiptItems, &PrivateEnvVariable::changed);
    core->env.newReceiptItems.setValue(true);
    for (int i = 0; i < 3; ++i)
        QMetaObject::invokeMethod(page, "onSqlReceiptItemsModelReset");
    EXPECT_EQ(played.count(), 1);
    EXPECT_EQ(count.count(), 3);
    EXPECT_FALSE(core->env.newReceiptItems.value());
    EXPECT_EQ(flag.count(), 2); // set, cleared once
    EXPECT_EQ(page->sound().source(), QUrl(QStringLiteral("qrc:/sounds/new_item_sound.wav")));
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/sounds/new_item_sound.wav")));
}

// What the sign-in page does not need waits for the window's first frame: the
// log store opens right after it (the lines logged before wait for it), or
// on its own when no frame comes.
TEST(StartupTest, LogStoreOpensRightAfterTheFirstFrame)
{
    const QSGRendererInterface::GraphicsApi api = QQuickWindow::graphicsApi();
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    auto core = std::make_unique<QmlAppCore>();
    QQuickWindow window;
    window.resize(64, 48);
    core->runAfterFirstFrame(&window);
    QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
    // The core's own start has asked for the store by the first pass of the
    // event loop; no frame has been drawn yet.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(swapped.count(), 0);
    EXPECT_FALSE(core->isStartFinished());
    EXPECT_FALSE(core->logService.writer().isStarted());

    window.show();
    ASSERT_TRUE(waitUntil([&] { return swapped.count() > 0; }));
    // The call queued behind the frame.
    ASSERT_TRUE(waitUntil([&] { return core->isStartFinished(); }));
    EXPECT_TRUE(core->logService.writer().isStarted());
    EXPECT_TRUE(QFile::exists(core->logService.writer().filePath()));
    window.hide();
    QQuickWindow::setGraphicsApi(api);

    // A core whose window shows nothing does not wait for ever.
    core.reset();
    auto windowless = std::make_unique<QmlAppCore>(nullptr, 50);
    ASSERT_TRUE(waitUntil([&] { return windowless->isStartFinished(); }, 30000));
    EXPECT_TRUE(windowless->logService.writer().isStarted());
}

// Lock files that no running program holds are taken over, whatever they
// name; one that a running program holds is left alone, also while it names
// nobody yet.
TEST(InstanceLockTest, TakesOverEveryLockThatNoRunningProgramHolds)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QString::fromLatin1(InstanceLock::FileName));
    // What a lock of this process says, as a lock file left on the disk.
    QByteArray ownContents;
    {
        QLockFile probe(folder.filePath(QStringLiteral("probe.lock")));
        ASSERT_TRUE(probe.tryLock(0));
        QFile file(folder.filePath(QStringLiteral("probe.lock")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ownContents = file.readAll();
    }
    ASSERT_TRUE(ownContents.startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\n'));

    const struct
    {
        const char* what;
        QByteArray contents;
    } cases[] = {
        {"empty (a kill or a power cut between its making and its writing)", {}},
        {"unreadable", "not a lock\n"},
        {"naming a process that is gone", "999999999\nvl4App\n" + QSysInfo::machineHostName().toUtf8() + "\n"},
        {"naming this process (its id reused after a restart of the machine)", ownContents},
    };
    for (const auto& c : cases) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << c.what;
        file.write(c.contents);
        file.close();
        InstanceLock lock(folder.path());
        EXPECT_EQ(lock.take(), InstanceLock::Result::Taken) << c.what;
        // Taken means held: a second lock on the folder is refused.
        InstanceLock second(folder.path());
        EXPECT_EQ(second.take(), InstanceLock::Result::HeldByOther) << c.what;
    }

    // A holder that runs keeps its lock, even before it has written its name.
    ASSERT_TRUE(QFile::remove(path) || !QFile::exists(path));
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    InstanceLock blocked(folder.path());
    EXPECT_EQ(blocked.take(), InstanceLock::Result::HeldByOther);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_FALSE(InstanceLock::removeLeftOver(path));
    EXPECT_TRUE(QFile::exists(path));
    ::close(fd);

    // Any program's lock file (the settings' own): a left-over is removed, a
    // lock that another running program holds is kept.
    const QString other = folder.filePath(QStringLiteral("settings.conf.lock"));
    QFile left(other);
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.close();
    EXPECT_TRUE(InstanceLock::removeLeftOver(other));
    EXPECT_FALSE(QFile::exists(other));
    QLockFile held(other);
    ASSERT_TRUE(held.tryLock(0));
    EXPECT_FALSE(InstanceLock::removeLeftOver(other)); // names this process, but is held
    EXPECT_TRUE(QFile::exists(other));
}

// A process of its own that takes the folder's lock the way the program
// does (the lock file made anew, its holder's id, name and host written,
// the file locked), says so through a pipe and waits to be ended.
struct LockHolder
{
    pid_t pid = -1;
    int held[2] = {-1, -1};

    // With `lingering`, a process it leaves behind keeps the file open (and
    // so its lock) after the holder itself is killed, until `release()`.
    bool start(const QString& folder, bool lingering = false)
    {
        const QByteArray path = QFile::encodeName(QDir(folder).filePath(QString::fromLatin1(InstanceLock::FileName)));
        const QByteArray tail = QCoreApplication::applicationName().toUtf8() + '\n' +
                                QSysInfo::machineHostName().toUtf8() + '\n';
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(held, O_CLOEXEC) != 0)
            return false;
        pid = ::fork();
        if (pid == 0) {
            // Only calls that are safe in the child of a process with threads.
            char text[32];
            int length = 0;
            for (long id = long(::getpid()); id > 0; id /= 10)
                text[length++] = char('0' + id % 10);
            for (int i = 0; i < length / 2; ++i)
                std::swap(text[i], text[length - 1 - i]);
            text[length++] = '\n';
            const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            const bool taken = fd >= 0 && ::write(fd, text, size_t(length)) == length &&
                               ::write(fd, tail.constData(), size_t(tail.size())) == tail.size() &&
                               ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            if (lingering && ::fork() == 0) {
                // Ends when the test closes its end of the pipe.
                ::close(held[1]);
                ::close(ready[1]);
                char none;
                while (::read(held[0], &none, 1) > 0) {
                }
                ::_exit(0);
            }
            const char answer = taken ? 'y' : 'n';
            (void)!::write(ready[1], &answer, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        ::close(held[0]);
        char answer = 0;
        const bool taken = pid > 0 && ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
        return taken;
    }

    // Killed and left unreaped: the process stays in the table as a zombie.
    bool killLeavingAZombie()
    {
        siginfo_t info{};
        return ::kill(pid, SIGKILL) == 0 && ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) == 0;
    }

    void release()
    {
        if (held[1] >= 0)
            ::close(held[1]);
        held[1] = -1;
    }

    ~LockHolder()
    {
        release();
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

// A start right after a kill (a kiosk's restarter), while the killed
// terminal is still in the process table or its lock is still held as it
// ends, takes the folder once it is let go; only a holder that runs keeps it,
// and the start does not wait for it.
TEST(InstanceLockTest, AHolderThatIsGoingIsWaitedForAndALiveOneKeepsTheFolder)
{
    const struct
    {
        const char* what;
        bool kill;
        bool lingering;
        bool released; // the lingering lock is let go while the start waits
        InstanceLock::Result result;
        bool waited;
    } cases[] = {
        {"killed, a zombie", true, false, false, InstanceLock::Result::Taken, false},
        {"killed, its lock let go while the start waits", true, true, true, InstanceLock::Result::Taken, true},
        {"killed, its lock never let go", true, true, false, InstanceLock::Result::HeldByOther, true},
        {"running", false, false, false, InstanceLock::Result::HeldByOther, false},
    };
    for (const auto& c : cases) {
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        LockHolder holder;
        ASSERT_TRUE(holder.start(folder.path(), c.lingering)) << c.what;
        if (c.kill) {
            ASSERT_TRUE(holder.killLeavingAZombie()) << c.what;
        }
        EXPECT_EQ(InstanceLock::isGoing(holder.pid), c.kill) << c.what;
        InstanceLock lock(folder.path());
        InstanceLock::Patience patience;
        patience.bound = std::chrono::milliseconds(c.released ? 60000 : 300);
        qint64 waitedFor = 0;
        patience.waiting = [&](qint64 pid) {
            waitedFor = pid;
            if (c.released)
                holder.release();
        };
        EXPECT_EQ(lock.take(patience), c.result) << c.what;
        EXPECT_EQ(waitedFor, c.waited ? qint64(holder.pid) : 0) << c.what;
        if (c.result == InstanceLock::Result::HeldByOther)
            EXPECT_EQ(lock.holder(), qint64(holder.pid)) << c.what;
        else
            EXPECT_EQ(InstanceLock(folder.path()).take(), InstanceLock::Result::HeldByOther) << c.what;
        holder.release();
    }
}

// The program on an empty data folder, asked to quit once its main window
// has been created.
class ProgramTest : public ::testing::Test
{
protected:
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", home.path());
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_CACHE_HOME", home.filePath("cache"));
        env.insert("XDG_RUNTIME_DIR", home.path());
        env.insert("VL4APP_QUIT_AFTER_LOAD", "1");
        env.remove("QT_LOGGING_RULES");
        return env;
    }

    struct Run
    {
        int exitCode = -1;
        QProcess::ExitStatus status = QProcess::CrashExit;
        QString err;
    };

    Run run(const QProcessEnvironment& env) const
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(home.path());
        process.start(QStringLiteral(VL4APP_BINARY), {});
        Run result;
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
        }
        result.exitCode = process.exitCode();
        result.status = process.exitStatus();
        result.err = QString::fromLocal8Bit(process.readAllStandardError());
        return result;
    }

    QTemporaryDir home;
};

TEST_F(ProgramTest, StartsOnAnEmptyDataFolderAndLoadsTheMainWindow)
{
    ASSERT_TRUE(home.isValid());
    const Run result = run(environment());
    EXPECT_EQ(result.status, QProcess::NormalExit);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    for (const char* bad : {"[CRITICAL]", "[WARNING]", "qrc:/", "QQmlApplicationEngine failed", "ReferenceError",
                            "TypeError", "is not a type"})
        EXPECT_FALSE(result.err.contains(QString::fromLatin1(bad))) << bad << " in:\n" << result.err.toStdString();
    // The store was created in the data folder.
    EXPECT_TRUE(QFile::exists(home.filePath("data/Velmora/Velmora Kitchen/point.db")));
}

TEST_F(ProgramTest, StoreThatCannotBeOpenedEndsWithAnErrorStatusNotACrash)
{
    ASSERT_TRUE(home.isValid());
    // The data folder is a file: the store's folder cannot be made.
    QFile blocker(home.filePath("data"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const Run result = run(environment());
    EXPECT_EQ(result.status, QProcess::NormalExit) << result.err.toStdString();
    EXPECT_NE(result.exitCode, 0);
    EXPECT_TRUE(result.err.contains(QStringLiteral("[MAIN]"))) << result.err.toStdString();
}

// A second start on the data folder of a running terminal ends at once, and
// leaves the first terminal and its store alone; once the first is gone (here
// killed, as a crash or a power cut leaves it), the next start runs.
TEST_F(ProgramTest, ASecondStartOnTheDataOfARunningTerminalEndsWithoutTouchingIt)
{
    ASSERT_TRUE(home.isValid());
    const QString store = home.filePath("data/Velmora/Velmora Kitchen/point.db");
    const QString lock = home.filePath("data/Velmora/Velmora Kitchen/vl4App.lock");

    QProcessEnvironment running = environment();
    running.remove("VL4APP_QUIT_AFTER_LOAD");
    QProcess first;
    first.setProcessEnvironment(running);
    first.setWorkingDirectory(home.path());
    first.start(QStringLiteral(VL4APP_BINARY), {});
    ASSERT_TRUE(first.waitForStarted(30000));
    // The first terminal is up once its store exists (it takes the lock before).
    for (int i = 0; i < 3000 && !QFile::exists(store) && first.state() == QProcess::Running; ++i)
        QThread::msleep(20);
    ASSERT_TRUE(QFile::exists(store)) << first.readAllStandardError().toStdString();

    const Run second = run(environment());
    EXPECT_EQ(second.status, QProcess::NormalExit);
    EXPECT_EQ(second.exitCode, 3) << second.err.toStdString();
    EXPECT_TRUE(second.err.contains(QStringLiteral("уже запущен"))) << second.err.toStdString();
    EXPECT_TRUE(second.err.contains(QString::number(first.processId()))) << second.err.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running) << "the first terminal runs on";

    ::kill(pid_t(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_TRUE(QFile::exists(lock)) << "a killed terminal leaves its lock";
    const Run after = run(environment());
    EXPECT_EQ(after.status, QProcess::NormalExit);
    EXPECT_EQ(after.exitCode, 0) << after.err.toStdString();

    // A lock left empty (the process ended between the file's making and its
    // writing) does not keep the terminal from starting either.
    QFile empty(lock);
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly | QIODevice::Truncate));
    empty.close();
    const Run afterEmpty = run(environment());
    EXPECT_EQ(afterEmpty.status, QProcess::NormalExit);
    EXPECT_EQ(afterEmpty.exitCode, 0) << afterEmpty.err.toStdString();
}

// The settings' lock left empty on a first start (no device id stored yet, so
// the start writes one) is removed; the id is written.
TEST_F(ProgramTest, ASettingsLockLeftEmptyIsRemovedAndTheSettingsAreWritten)
{
    ASSERT_TRUE(home.isValid());
    const QString settings = home.filePath("config/Velmora/Velmora Kitchen.conf");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settings).absolutePath()));
    QFile lock(settings + QStringLiteral(".lock"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();
    const Run result = run(environment());
    EXPECT_EQ(result.status, QProcess::NormalExit);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_FALSE(QFile::exists(settings + QStringLiteral(".lock")));
    const QSettings written(settings, QSettings::IniFormat);
    EXPECT_FALSE(written.value(QStringLiteral("device/vendor_id")).toString().isEmpty());
}

} // namespace
