// The terminal ended hard (SIGKILL) at random points of its start and of its
// first seconds, and started again at once on the same data, many times: on
// one X display kept for all those starts, then on a new X display for each
// start. A kiosk restarts the program so after a crash or a watchdog's kill:
// every start that is let run must draw its first frame. The data are those
// of a terminal signed in to the demo venue of the cloud stand-in (on
// 127.0.0.1), so that every start signs in by itself and syncs while it may
// be killed.
//
//   VL_RESTART_KILLS=<n>  hard kills (default 24; half on each kind of display)
//   VL_RESTART_BUSY=1     every processor kept busy by the test meanwhile
//   VL_RESTART_SEED=<n>   the random kill points of an earlier run again
//   VL_RESTART_WINDOW_MS=<n>  kills land up to n ms after the start or the
//                         first frame (default 1500)
//   VL_RESTART_WM=<program>  a window manager (openbox, xfwm4, ...) run on
//                         every display, as on a kiosk's desktop; the test is
//                         skipped when the program is not installed
//   VL_RESTART_COMPOSITOR=<program>  a compositing manager (xcompmgr, ...)
//                         run beside it, skipped the same way
//
// The counts are printed as one line:
//   RESTART kills <k> starts <s> awaited <a> first-frames <f> (same display <f1>/<a1>, new display <f2>/<a2>)
#include "graphicschoice.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr const char* FirstFrameLine = "VL4APP_FIRST_FRAME";
// Safety nets only: a start on a loaded machine takes a few seconds.
constexpr int FirstFrameDeadlineMs = 60000;
constexpr int ProcessDeadlineMs = 30000;
// A kill lands at most this long after the start or after the first frame.
constexpr int DefaultKillWindowMs = 1500;

int environmentNumber(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// Ends a helper program of the test: asked first, killed when it does not.
void endProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(ProcessDeadlineMs))
        process.kill();
    process.waitForFinished(ProcessDeadlineMs);
}

// An X server of the test's own (Xvfb picks a free display number), with the
// window manager and compositing manager named (paths; empty for none).
class XvfbServer
{
public:
    XvfbServer(QString windowManager, QString compositor)
        : m_windowManager(std::move(windowManager)), m_compositor(std::move(compositor))
    {
    }
    ~XvfbServer() { stop(); }

    std::optional<QString> start()
    {
        stop();
        m_xvfb = std::make_unique<QProcess>();
        m_xvfb->setProgram(QStringLiteral("Xvfb"));
        QStringList arguments{QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                              QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                              QStringLiteral("tcp")};
        // A server resets itself whenever its last client leaves, and refuses
        // the clients that come meanwhile: the managers' start would race
        // with the check of it. With managers there, the terminal is never
        // the last client anyway.
        if (!m_windowManager.isEmpty() || !m_compositor.isEmpty())
            arguments << QStringLiteral("-noreset");
        m_xvfb->setArguments(arguments);
        m_xvfb->start();
        if (!m_xvfb->waitForStarted(ProcessDeadlineMs))
            return std::nullopt;
        // The number is written once the server accepts clients.
        QByteArray out;
        QDeadlineTimer deadline(ProcessDeadlineMs);
        while (!out.contains('\n') && !deadline.hasExpired() && m_xvfb->state() == QProcess::Running) {
            m_xvfb->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
            out += m_xvfb->readAllStandardOutput();
        }
        const QByteArray number = out.trimmed();
        if (number.isEmpty())
            return std::nullopt;
        const QString display = QStringLiteral(":") + QString::fromLatin1(number);
        if (!m_windowManager.isEmpty() && !startManager(m_windowManager, display, true, m_windowManagerProcess)) {
            std::fprintf(stderr, "%s\n", qPrintable(managerState(m_windowManager, display, *m_windowManagerProcess)));
            return std::nullopt;
        }
        if (!m_compositor.isEmpty() && !startManager(m_compositor, display, false, m_compositorProcess)) {
            std::fprintf(stderr, "%s\n", qPrintable(managerState(m_compositor, display, *m_compositorProcess)));
            return std::nullopt;
        }
        return display;
    }

    void stop()
    {
        for (std::unique_ptr<QProcess>* process : {&m_compositorProcess, &m_windowManagerProcess, &m_xvfb}) {
            if (*process)
                endProcess(**process);
            process->reset();
        }
    }

private:
    // Started; a window manager also runs once the display names its check
    // window (a compositing manager shows nothing of the kind that xprop
    // reads: it counts as running once started, and may come in during the
    // terminal's start, which is a start of its own kind).
    static bool startManager(const QString& program, const QString& display, bool waitForCheckWindow,
                             std::unique_ptr<QProcess>& process)
    {
        process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(program, {});
        if (!process->waitForStarted(ProcessDeadlineMs))
            return false;
        if (!waitForCheckWindow)
            return true;
        QDeadlineTimer deadline(ProcessDeadlineMs);
        while (!deadline.hasExpired() && process->state() == QProcess::Running) {
            QProcess xprop;
            xprop.start(QStringLiteral("xprop"), {QStringLiteral("-display"), display, QStringLiteral("-root"),
                                                  QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
            if (xprop.waitForFinished(ProcessDeadlineMs) && xprop.readAllStandardOutput().contains("window id"))
                return true;
            process->waitForFinished(50);
        }
        return false;
    }

    static QString managerState(const QString& program, const QString& display, const QProcess& process)
    {
        if (process.state() == QProcess::NotRunning)
            return QStringLiteral("%1 on %2 ended (status %3, %4)")
                .arg(program, display)
                .arg(process.exitCode())
                .arg(process.error() == QProcess::FailedToStart ? process.errorString() : QStringLiteral("ran"));
        return QStringLiteral("%1 on %2 runs but named no check window in time").arg(program, display);
    }

    QString m_windowManager;
    QString m_compositor;
    std::unique_ptr<QProcess> m_xvfb;
    std::unique_ptr<QProcess> m_windowManagerProcess;
    std::unique_ptr<QProcess> m_compositorProcess;
};

// The cloud stand-in with the demo venue, on a free port of 127.0.0.1.
class CloudStandin
{
public:
    ~CloudStandin() { endProcess(m_process); }

    // The port, or 0 when it did not start (it prints the port once it listens).
    int start()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("python3"),
                        {QStringLiteral(VL_CLOUD_STANDIN_SCRIPT), QStringLiteral("--port"), QStringLiteral("0"),
                         QStringLiteral("--fixture"), QStringLiteral(VL_CLOUD_STANDIN_FIXTURE)});
        if (!m_process.waitForStarted(ProcessDeadlineMs))
            return 0;
        const QByteArray prefix = "CLOUD_STANDIN_PORT=";
        QByteArray out;
        QDeadlineTimer deadline(ProcessDeadlineMs);
        while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
            const qsizetype at = out.indexOf(prefix);
            if (at >= 0 && out.indexOf('\n', at) > at)
                return out.mid(at + prefix.size(), out.indexOf('\n', at) - at - prefix.size()).trimmed().toInt();
            m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
            out += m_process.readAllStandardOutput();
        }
        return 0;
    }

private:
    QProcess m_process;
};

// Busy loops on every processor while it lives.
class BusyProcessors
{
public:
    explicit BusyProcessors(bool on)
    {
        if (!on)
            return;
        const unsigned count = qMax(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < count; ++i)
            m_threads.emplace_back([this] {
                volatile unsigned long spin = 0;
                while (!m_stop.load(std::memory_order_relaxed))
                    spin = spin + 1;
            });
    }
    ~BusyProcessors()
    {
        m_stop = true;
        for (std::thread& thread : m_threads)
            thread.join();
    }

private:
    std::atomic_bool m_stop{false};
    std::vector<std::thread> m_threads;
};

// What gdb says every thread of a stuck terminal waits on.
QString backtraces(qint64 pid)
{
    const QString gdb = QStandardPaths::findExecutable(QStringLiteral("gdb"));
    if (gdb.isEmpty())
        return QStringLiteral("(gdb not found)");
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(gdb, {QStringLiteral("-p"), QString::number(pid), QStringLiteral("-batch"), QStringLiteral("-ex"),
                        QStringLiteral("thread apply all bt 30")});
    if (!process.waitForFinished(FirstFrameDeadlineMs)) {
        process.kill();
        process.waitForFinished(ProcessDeadlineMs);
    }
    return QString::fromLocal8Bit(process.readAll()).right(20000);
}

// The OpenGL driver files (Mesa's GLX and EGL libraries, a DRI driver, the
// software rasteriser) that process `pid` holds mapped.
QStringList openGLDriverFiles(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    QStringList files;
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(maps of %1 unreadable)").arg(pid)};
    static const QRegularExpression driver(QStringLiteral("[^/ ]*(GLX_mesa|EGL_mesa|_dri\\.so|gallium|llvmpipe)[^/ ]*$"));
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QRegularExpressionMatch match = driver.match(QString::fromLocal8Bit(line).trimmed());
        if (match.hasMatch() && !files.contains(match.captured(0)))
            files << match.captured(0);
    }
    return files;
}

class RestartTest : public ::testing::Test
{
protected:
    struct Tally
    {
        int awaited = 0;
        int frames = 0; // of the awaited starts
    };

    // The demo venue's active terminal, signed in with the domain "127".
    QStringList arguments() const
    {
        return {QStringLiteral("--host"), QStringLiteral("0.0.1:%1").arg(m_standinPort), QStringLiteral("--use-http"),
                QStringLiteral("--uuid"), QStringLiteral("7e5a0c1d-0000-4000-8000-00000000c001"),
                QStringLiteral("--use-mock-kkt")};
    }

    // Makes the store with one start, and stores the venue's domain in it:
    // every later start signs in by itself.
    // The home folder, the cloud stand-in started, and the data of a
    // terminal signed in to its demo venue.
    void prepareSignedInData(CloudStandin& standin)
    {
        ASSERT_TRUE(m_home.isValid());
        ASSERT_TRUE(QDir().mkpath(m_home.filePath(QStringLiteral("run"))));
        QFile::setPermissions(m_home.filePath(QStringLiteral("run")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_standinPort = standin.start();
        ASSERT_GT(m_standinPort, 0) << "the cloud stand-in did not start";
        QProcessEnvironment env = environment(QString());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("VL4APP_QUIT_AFTER_LOAD"), QStringLiteral("1"));
        QProcess first;
        first.setProcessEnvironment(env);
        first.setWorkingDirectory(m_home.path());
        first.start(QStringLiteral(VL4APP_BINARY), arguments());
        ASSERT_TRUE(first.waitForFinished(FirstFrameDeadlineMs)) << "the first start did not end";
        ASSERT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("restart-test"));
            db.setDatabaseName(m_home.filePath(QStringLiteral("data/Velmora/Velmora Kitchen/point.db")));
            ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
            QSqlQuery query(db);
            ASSERT_TRUE(query.prepare(QStringLiteral("INSERT INTO config (key, value) VALUES (?, ?)")));
            query.addBindValue(QStringLiteral("domain"));
            query.addBindValue(QStringLiteral("127"));
            ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("restart-test"));
    }

    QProcessEnvironment environment(const QString& display) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("VL4APP_REPORT_FIRST_FRAME"), QStringLiteral("1"));
        env.insert(QStringLiteral("VL_LOCAL_SYNC_NETWORK"), QStringLiteral("loopback"));
        env.remove(QStringLiteral("VL4APP_QUIT_AFTER_FIRST_FRAME"));
        env.remove(QStringLiteral("VL4APP_QUIT_AFTER_LOAD"));
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
        return env;
    }

    // Reads the terminal's output until the deadline passes, the terminal
    // ends, or (with `untilFirstFrame`) its first frame is reported. True once
    // the first frame has been reported.
    static bool readOutput(QProcess& terminal, QByteArray& out, QDeadlineTimer deadline, bool untilFirstFrame)
    {
        while (!(untilFirstFrame && out.contains(FirstFrameLine))) {
            if (terminal.state() != QProcess::Running || deadline.hasExpired())
                break;
            terminal.waitForReadyRead(int(qBound(qint64(1), deadline.remainingTime(), qint64(100))));
            out += terminal.readAllStandardOutput();
        }
        out += terminal.readAllStandardOutput();
        return out.contains(FirstFrameLine);
    }

    // One start: killed at a random point, either without waiting for
    // anything (the kill lands anywhere in the start) or after its first frame,
    // which it must then draw.
    void startAndKill(const QString& display, std::mt19937& random, Tally& tally)
    {
        QProcess terminal;
        terminal.setProcessEnvironment(environment(display));
        terminal.setWorkingDirectory(m_home.path());
        terminal.start(QStringLiteral(VL4APP_BINARY), arguments());
        ASSERT_TRUE(terminal.waitForStarted(ProcessDeadlineMs)) << terminal.errorString().toStdString();
        ++m_starts;
        const bool waitForFrame = random() % 3 != 0;
        const int killAfterMs = int(random() % unsigned(m_killWindowMs));
        QByteArray out;
        if (waitForFrame) {
            ++tally.awaited;
            if (readOutput(terminal, out, QDeadlineTimer(FirstFrameDeadlineMs), true)) {
                ++tally.frames;
            } else if (terminal.state() == QProcess::Running) {
                ADD_FAILURE() << "start " << m_starts << " on " << display.toStdString()
                              << ": no first frame; where its threads wait:\n"
                              << backtraces(terminal.processId()).toStdString() << "\nits log:\n"
                              << terminal.readAllStandardError().right(4000).toStdString();
            } else {
                ADD_FAILURE() << "start " << m_starts << " on " << display.toStdString() << " ended by itself (status "
                              << terminal.exitCode() << ") before its first frame:\n"
                              << terminal.readAllStandardError().right(4000).toStdString();
            }
        }
        // The kill point: after the start, or after the first frame.
        readOutput(terminal, out, QDeadlineTimer(killAfterMs), false);
        if (terminal.state() == QProcess::Running) {
            ::kill(pid_t(terminal.processId()), SIGKILL);
            ++m_kills;
        } else {
            ADD_FAILURE() << "start " << m_starts << " ended by itself (status " << terminal.exitCode() << "):\n"
                          << terminal.readAllStandardError().right(4000).toStdString();
        }
        ASSERT_TRUE(terminal.waitForFinished(ProcessDeadlineMs));
    }

    QTemporaryDir m_home;
    int m_standinPort = 0;
    int m_killWindowMs = environmentNumber("VL_RESTART_WINDOW_MS", DefaultKillWindowMs);
    int m_starts = 0;
    int m_kills = 0;
};

TEST_F(RestartTest, EveryStartAfterAHardKillDrawsItsFirstFrame)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    // The window manager and compositing manager named, when they are
    // installed.
    QString managers[2];
    const char* const managerVariables[2] = {"VL_RESTART_WM", "VL_RESTART_COMPOSITOR"};
    for (int i = 0; i < 2; ++i) {
        const QString name = qEnvironmentVariable(managerVariables[i]);
        if (name.isEmpty())
            continue;
        managers[i] = QStandardPaths::findExecutable(name);
        if (managers[i].isEmpty())
            GTEST_SKIP() << managerVariables[i] << "=" << name.toStdString() << ": " << name.toStdString()
                         << " is not installed";
    }
    if (!managers[0].isEmpty() && QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
        GTEST_SKIP() << "xprop (x11-utils) is not installed: the window manager's start cannot be seen";

    CloudStandin standin;
    prepareSignedInData(standin);
    if (HasFatalFailure())
        return;

    const int kills = environmentNumber("VL_RESTART_KILLS", 24);
    const auto seed = unsigned(environmentNumber("VL_RESTART_SEED", int(std::random_device{}() & 0x7fffffff)));
    std::mt19937 random(seed);
    const BusyProcessors busy(qEnvironmentVariableIsSet("VL_RESTART_BUSY"));

    XvfbServer server(managers[0], managers[1]);
    Tally same, fresh;
    // One display for the first half of the starts.
    const std::optional<QString> display = server.start();
    ASSERT_TRUE(display.has_value()) << "Xvfb (or the window manager named) did not start";
    for (int i = 0; i < kills / 2 && !HasFatalFailure(); ++i)
        startAndKill(*display, random, same);
    // A new display for each of the others.
    for (int i = kills / 2; i < kills && !HasFatalFailure(); ++i) {
        const std::optional<QString> own = server.start();
        ASSERT_TRUE(own.has_value()) << "Xvfb (or the window manager named) did not start";
        startAndKill(*own, random, fresh);
    }

    std::printf("RESTART kills %d starts %d awaited %d first-frames %d (same display %d/%d, new display %d/%d) seed %u%s%s%s\n",
                m_kills, m_starts, same.awaited + fresh.awaited, same.frames + fresh.frames, same.frames, same.awaited,
                fresh.frames, fresh.awaited, seed, qEnvironmentVariableIsSet("VL_RESTART_BUSY") ? " busy" : "",
                managers[0].isEmpty() ? "" : qPrintable(QStringLiteral(" wm ") + QFileInfo(managers[0]).fileName()),
                managers[1].isEmpty() ? "" : qPrintable(QStringLiteral(" compositor ") + QFileInfo(managers[1]).fileName()));
    std::fflush(stdout);
    EXPECT_EQ(same.frames, same.awaited);
    EXPECT_EQ(fresh.frames, fresh.awaited);
    EXPECT_GT(same.awaited + fresh.awaited, 0);
}

// A start with the software renderer chosen says so first, before anything
// that can wait, and has no OpenGL driver in it once it has drawn and worked
// on (signed in, syncing, the sound player made after the first frame).
TEST_F(RestartTest, ASoftwareStartLogsFirstAndLoadsNoOpenGLDriver)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    CloudStandin standin;
    prepareSignedInData(standin);
    if (HasFatalFailure())
        return;
    XvfbServer server({}, {});
    const std::optional<QString> display = server.start();
    ASSERT_TRUE(display.has_value()) << "Xvfb did not start";

    QProcessEnvironment env = environment(*display);
    // Chosen by the machine where it has no graphics processor for us, named
    // where it has one.
    if (!GraphicsChoice::wantsSoftwareRenderer(env, QStringLiteral("/dev/dri")))
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    QProcess terminal;
    terminal.setProcessEnvironment(env);
    terminal.setWorkingDirectory(m_home.path());
    terminal.start(QStringLiteral(VL4APP_BINARY), arguments());
    ASSERT_TRUE(terminal.waitForStarted(ProcessDeadlineMs));
    QByteArray out;
    ASSERT_TRUE(readOutput(terminal, out, QDeadlineTimer(FirstFrameDeadlineMs), true))
        << "status " << terminal.exitCode() << " " << int(terminal.exitStatus()) << ": "
        << terminal.readAllStandardError().toStdString();
    // The work after the first frame: its sound player is the last of it.
    QByteArray err;
    const QDeadlineTimer deadline(FirstFrameDeadlineMs);
    while (!err.contains("libvl4sound") && !err.contains("op=prepare-sound") && !deadline.hasExpired() &&
           terminal.state() == QProcess::Running) {
        terminal.waitForReadyRead(100);
        err += terminal.readAllStandardError();
        QFile maps(QStringLiteral("/proc/%1/maps").arg(terminal.processId()));
        if (maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libvl4sound"))
            break;
    }
    const QStringList driver = openGLDriverFiles(terminal.processId());
    err += terminal.readAllStandardError();
    ::kill(pid_t(terminal.processId()), SIGKILL);
    terminal.waitForFinished(ProcessDeadlineMs);

    EXPECT_TRUE(driver.isEmpty()) << driver.join(u' ').toStdString();
    const QByteArray first = err.left(err.indexOf('\n'));
    EXPECT_TRUE(first.contains("[MAIN] op=start status=started pid=")) << err.left(2000).toStdString();
    EXPECT_TRUE(err.contains("renderer=software")) << err.left(2000).toStdString();
}

// The renderer choice in a program of its own that then makes an offscreen
// surface and an OpenGL context, as a stray part of a program might: with the
// software renderer chosen there is no context and no driver; with a
// graphics interface named, the same probe does load one (so that the probe
// is seen to find a driver where one is loaded).
TEST(RendererStartTest, WithTheSoftwareRendererNoPartOfTheProgramLoadsTheOpenGLDriver)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    XvfbServer server({}, {});
    const std::optional<QString> display = server.start();
    ASSERT_TRUE(display.has_value()) << "Xvfb did not start";
    QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QUICK_BACKEND", "QSG_RHI_BACKEND", "QT_XCB_GL_INTEGRATION", "QT_QPA_PLATFORM"})
        base.remove(QString::fromLatin1(name));
    base.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    base.insert(QStringLiteral("DISPLAY"), *display);
    QProcessEnvironment software = base;
    if (!GraphicsChoice::wantsSoftwareRenderer(base, QStringLiteral("/dev/dri")))
        software.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    QProcessEnvironment opengl = base;
    opengl.insert(QStringLiteral("QSG_RHI_BACKEND"), QStringLiteral("opengl"));
    const struct
    {
        const char* what;
        QProcessEnvironment env;
        bool software;
    } cases[] = {
        {"software chosen", software, true},
        {"OpenGL named", opengl, false},
    };
    for (const auto& c : cases) {
        QProcess probe;
        probe.setProcessEnvironment(c.env);
        probe.start(QStringLiteral(VL_GRAPHICS_PROBE), {});
        ASSERT_TRUE(probe.waitForFinished(ProcessDeadlineMs)) << c.what;
        const QString out = QString::fromLocal8Bit(probe.readAllStandardOutput()).trimmed();
        const QRegularExpressionMatch line =
            QRegularExpression(QStringLiteral("^PROBE software=(\\d) context=(\\d) driver=(.*)$")).match(out);
        ASSERT_TRUE(line.hasMatch()) << c.what << ": " << out.toStdString()
                                     << probe.readAllStandardError().toStdString();
        EXPECT_EQ(line.captured(1), c.software ? u"1" : u"0") << c.what;
        if (c.software) {
            EXPECT_EQ(line.captured(2), u"0") << c.what;
            EXPECT_EQ(line.captured(3), QString()) << c.what;
        } else if (line.captured(2) == u"1") {
            EXPECT_NE(line.captured(3), QString()) << c.what << ": a context without a driver file seen";
        } else {
            std::printf("(no OpenGL context on this X display: the probe's driver check is not shown to work)\n");
        }
    }
}

} // namespace
