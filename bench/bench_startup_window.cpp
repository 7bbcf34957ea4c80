// startup-window: how long the kitchen terminal takes from its start to the
// first frame that shows its sign-in page whole (its background picture
// included), beside the same for a still picture of that page: a new process
// started the same way that loads one QML document drawing the page's picture,
// panels, icons and texts in the program's font, with no program behind them,
// and shows it, in the same run.
//
// The store is created first by one start of the program, and each of the two
// is started once more before timing (warm file and shader caches); then the
// two are started in turn, 15 times each, and the medians are compared.
// Each process prints a line right after the frame was swapped, from the
// render thread, and quits: the program through VL4APP_QUIT_AFTER_FIRST_FRAME,
// the still page through the same report (firstframereport.cpp); the time is
// taken from the start of the process to that line. Both windows are shown on
// an Xvfb display of the benchmark's own with the same platform and renderer
// (the offscreen platform and the software renderer when Xvfb is missing).
//
// Last line:
//   BENCH startup-window: <ms> ms floor <ms> ms ratio <r> goal <= 1.5
#include "appfont.h"
#include "firstframereport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStringList>
#include <QTemporaryDir>

#include "benchreport.h"
#include "benchsize.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr const char* FloorSwitch = "--floor-window";
// An empty window of the same size, timed beside them for the record: what the
// start of Qt Quick alone costs (printed, not compared with a goal).
constexpr const char* EmptySwitch = "--empty-window";
// With either: the window stays on the screen (to compare it with the
// program's page by eye) instead of reporting its first frame and quitting.
constexpr const char* StaySwitch = "--stay";
const int Starts = bench::benchSize("startup-window", 15); // starts of each side
constexpr int StartTimeoutMs = 60000;

// The floor: the sign-in page's first frame as a still picture
// (startup/SignInPicture.qml): the same window, picture, icons, texts and font
// faces, with nothing behind them.
constexpr const char* FloorUrl = "qrc:/startup/SignInPicture.qml";
// As the program does, the kitchen picture starts decoding off the GUI thread
// before the window is made; the window's own copy finds it decoded.
constexpr const char* EarlyPictureQml = R"(import QtQuick
Image { asynchronous: true; fillMode: Image.PreserveAspectCrop; source: "qrc:/icons/background.png" }
)";

// The empty window takes the screen's free area, as the program's does.
constexpr const char* EmptyQml = R"(import QtQuick
import QtQuick.Controls.Basic
ApplicationWindow {
    x: Screen.virtualX + Math.max(0, (Screen.desktopAvailableWidth - width) / 2)
    y: Screen.virtualY + Math.max(0, (Screen.desktopAvailableHeight - height) / 2)
    width: Screen.desktopAvailableWidth > 0 ? Screen.desktopAvailableWidth : 1280
    height: Screen.desktopAvailableHeight > 0 ? Screen.desktopAvailableHeight : 776
    visible: true
    title: "empty"
}
)";

int runFloorWindow(int argc, char** argv, bool empty, bool stay)
{
    // The renderer the environment names is chosen in code too, before the
    // application object, as the program chooses it (GraphicsChoice).
    if (qgetenv("QT_QUICK_BACKEND") == "software")
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    // The program's font, registered and made the default as the program does.
    if (!empty)
        AppFont::apply();
    QQmlApplicationEngine engine;
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &app, [stay](QObject* object, const QUrl&) {
        auto* window = qobject_cast<QQuickWindow*>(object);
        if (!window) {
            QCoreApplication::exit(2);
            return;
        }
        if (!stay)
            FirstFrameReport::watch(window);
    });
    if (empty) {
        engine.loadData(EmptyQml);
        return app.exec();
    }
    QQmlComponent pictureComponent(&engine);
    pictureComponent.setData(EarlyPictureQml, QUrl(QStringLiteral("qrc:/startup/EarlyPicture.qml")));
    const std::unique_ptr<QObject> picture(pictureComponent.create());
    engine.load(QUrl(QLatin1String(FloorUrl)));
    return app.exec();
}

// An X display of our own, or nothing (the offscreen platform is used then).
class XvfbDisplay
{
public:
    ~XvfbDisplay()
    {
        if (m_xvfb.state() != QProcess::NotRunning) {
            m_xvfb.terminate();
            if (!m_xvfb.waitForFinished(5000))
                m_xvfb.kill();
            m_xvfb.waitForFinished(5000);
        }
    }

    std::optional<QString> start()
    {
        // Xvfb writes the display number it took to standard output.
        m_xvfb.setProgram(QStringLiteral("Xvfb"));
        m_xvfb.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                             QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp")});
        m_xvfb.setProcessChannelMode(QProcess::SeparateChannels);
        m_xvfb.start();
        if (!m_xvfb.waitForStarted(10000))
            return std::nullopt;
        QByteArray out;
        QElapsedTimer waited;
        waited.start();
        while (!out.contains('\n') && waited.elapsed() < 15000 && m_xvfb.state() == QProcess::Running) {
            m_xvfb.waitForReadyRead(100);
            out += m_xvfb.readAllStandardOutput();
        }
        bool ok = false;
        const int number = out.trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
        return QStringLiteral(":%1").arg(number);
    }

private:
    QProcess m_xvfb;
};

// Milliseconds from the start of `program` to its first-frame line; -1 when
// it failed (what it wrote to its error output is shown then).
double timeToFirstFrame(const QString& program, const QStringList& arguments, const QProcessEnvironment& env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    if (!process.waitForStarted(StartTimeoutMs))
        return -1;
    QByteArray out;
    double ms = -1;
    while (clock.elapsed() < StartTimeoutMs) {
        // A process that wrote its line and quit at once may be seen ended
        // before its output is read: the output is read on every turn.
        const bool running = process.state() != QProcess::NotRunning;
        if (running)
            process.waitForReadyRead(50);
        out += process.readAllStandardOutput();
        if (out.contains(FirstFrameReport::Line)) {
            ms = double(clock.nsecsElapsed()) / 1e6;
            break;
        }
        if (!running)
            break;
    }
    if (!process.waitForFinished(StartTimeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
    }
    if (ms < 0) {
        std::fprintf(stderr, "startup-window: %s %s showed no first frame (exit %d):\n%s\n", qPrintable(program),
                     qPrintable(arguments.join(QLatin1Char(' '))), process.exitCode(),
                     process.readAllStandardError().right(2000).constData());
    }
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    const auto given = [argc, argv](const char* name) {
        return std::any_of(argv + 1, argv + argc, [name](const char* a) { return qstrcmp(a, name) == 0; });
    };
    if (given(FloorSwitch) || given(EmptySwitch))
        return runFloorWindow(argc, argv, given(EmptySwitch), given(StaySwitch));

    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    const QString program = QStringLiteral(VL_BENCH_APP_PATH);

    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "startup-window: no temporary folder\n");
        return 1;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"data", "config", "cache", "run"})
        QDir().mkpath(home.filePath(QLatin1String(name)));
    QFile::setPermissions(home.filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                    QFileDevice::ExeOwner);
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("VL4APP_QUIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));

    XvfbDisplay display;
    const std::optional<QString> name =
        qEnvironmentVariableIsSet("VL_BENCH_OFFSCREEN") ? std::nullopt : display.start();
    if (name) {
        env.insert(QStringLiteral("DISPLAY"), *name);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        std::printf("display: Xvfb %s\n", qPrintable(*name));
        // Without a graphics processor the program draws with the software
        // renderer: the still page must draw the same way, not with OpenGL
        // through a software rasteriser, or the floor measures another path.
        if (QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*")}, QDir::System).isEmpty()) {
            env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
            std::printf("renderer: software on both sides (no graphics processor)\n");
        }
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        std::printf("display: offscreen (no Xvfb)\n");
    }

    // The store is created by a first start; a second start of each finds
    // the file and shader caches as the timed ones do. None is counted.
    for (int warm = 0; warm < 2; ++warm) {
        if (timeToFirstFrame(program, {}, env) < 0) {
            std::fprintf(stderr, "startup-window: %s showed no first frame\n", qPrintable(program));
            return 1;
        }
        if (timeToFirstFrame(self, {QLatin1String(FloorSwitch)}, env) < 0) {
            std::fprintf(stderr, "startup-window: the still page showed no first frame\n");
            return 1;
        }
        if (timeToFirstFrame(self, {QLatin1String(EmptySwitch)}, env) < 0) {
            std::fprintf(stderr, "startup-window: the empty window showed no first frame\n");
            return 1;
        }
    }

    std::vector<double> app_ms;
    std::vector<double> floor_ms;
    std::vector<double> empty_ms;
    for (int i = 0; i < Starts; ++i) {
        const double a = timeToFirstFrame(program, {}, env);
        const double f = timeToFirstFrame(self, {QLatin1String(FloorSwitch)}, env);
        const double e = timeToFirstFrame(self, {QLatin1String(EmptySwitch)}, env);
        if (a < 0 || f < 0 || e < 0) {
            // The program's folders (its store and its log store) are kept
            // for a look at why.
            home.setAutoRemove(false);
            std::fprintf(stderr, "startup-window: start %d failed; the program's folders: %s\n", i + 1,
                         qPrintable(home.path()));
            return 1;
        }
        std::printf("start %d: program %.1f ms, still page %.1f ms, empty window %.1f ms\n", i + 1, a, f, e);
        app_ms.push_back(a);
        floor_ms.push_back(f);
        empty_ms.push_back(e);
    }
    const double empty = bench::median(empty_ms);
    std::printf("empty window: %.3f ms; the program %.2fx that, the still page %.2fx\n", empty,
                bench::median(app_ms) / empty, bench::median(floor_ms) / empty);
    bench::benchLine(bench::benchLabel("startup-window", Starts).c_str(), bench::median(app_ms),
                     bench::median(floor_ms), "ms", 1.5);
    return 0;
}
