#include "appfont.h"
#include "appidentity.h"
#include "cachingnetworkaccessmanagerfactory.h"
#include "exceptions/appexception.h"
#include "firstframereport.h"
#include "graphicschoice.h"
#include "instancelock.h"
#include "qmlappcore.h"
#include "startpreload.h"
#include "tintimageprovider.h"
#include "utils/logmessage.h"
#include "utils/pendingworkdrain.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <exception>
#include <memory>

// Set (to anything) to end the program with status 0 as soon as the main
// window has been created; for start-up checks without a display.
static constexpr const char* QuitAfterLoadVariable = "VL4APP_QUIT_AFTER_LOAD";
// Set (to anything) to print FirstFrameReport::Line on standard output when
// the main window has shown the sign-in page whole, and end with status 0 (the
// start-up benchmark times the program by it).
static constexpr const char* QuitAfterFirstFrameVariable = "VL4APP_QUIT_AFTER_FIRST_FRAME";
// Set (to anything) to print the same line and run on (the restart test kills
// the terminal at random points before and after it).
static constexpr const char* ReportFirstFrameVariable = "VL4APP_REPORT_FIRST_FRAME";

int main(int argc, char* argv[])
{
    // Every start says so first, before anything that can wait (the display's
    // connection, an old terminal still ending, the store).
    VL_LOG_INFO("[MAIN] op=start status=started pid=", QCoreApplication::applicationPid());
    // Decided before anything asks which renderer the windows use, and before
    // the platform is loaded.
    const bool software = GraphicsChoice::apply();
    QApplication app(argc, argv);
    if (software)
        GraphicsChoice::settleBackend();
    AppIdentity::apply(app);
    // One program per data folder, before anything opens the store.
    InstanceLock instance(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    // A terminal that was just killed may still be ending (a kiosk's
    // restarter starts the next one at once): it is waited for, briefly.
    InstanceLock::Patience patience;
    patience.waiting = [](qint64 holder) {
        VL_LOG_INFO("[MAIN] op=start status=waiting msg=",
                    QStringLiteral("Ждём завершения прежнего терминала (процесс %1)").arg(holder));
    };
    switch (instance.take(patience)) {
    case InstanceLock::Result::Taken:
        break;
    case InstanceLock::Result::HeldByOther:
        // Status 3: not started, another terminal runs on these data.
        VL_LOG_CRITICAL("[MAIN] op=start status=error msg=",
                        QStringLiteral("Терминал уже запущен с этими данными (процесс %1)").arg(instance.holder()),
                        " lock=", instance.path());
        return 3;
    case InstanceLock::Result::Unavailable:
        // The store cannot be written either: its opening reports that.
        break;
    }
    // The settings' own lock, left empty by a kill or a power cut while the
    // settings were written, would hold their next write (the device id's,
    // on the first start) for 30 s.
    InstanceLock::removeLeftOver(QSettings().fileName() + QStringLiteral(".lock"));
    // The TLS library, the image format plugins and (when the windows draw
    // with OpenGL) the OpenGL driver load on threads of their own meanwhile.
    StartPreload preload;
    AppFont::apply();

    // The factory outlives the engine that uses it.
    CachingNetworkAccessManagerFactory networkFactory;
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.setNetworkAccessManagerFactory(&networkFactory);
    engine.addImageProvider(QStringLiteral("tint"), new TintImageProvider);

    // The engine reads the window's documents and the modules they import on
    // its own thread while the core is built below; load() then finds them
    // read (or waits for the rest). Nothing is created before the core exists.
    const QUrl mainUrl(QStringLiteral("qrc:/vl4App/Main.qml"));
    QQmlComponent readAhead(&engine, mainUrl, QQmlComponent::Asynchronous);

    // The whole core starts here, before any QML object is made. A store that
    // cannot be opened or migrated has been reported by the core already; the
    // program ends with an error status.
    QmlAppCore* core = nullptr;
    try {
        core = new QmlAppCore(&app);
    } catch (const AppException& e) {
        VL_LOG_CRITICAL("[MAIN] op=start status=error msg=", e.message(), " desc=", e.description());
        return 1;
    } catch (const std::exception& e) {
        VL_LOG_CRITICAL("[MAIN] op=start status=error msg=", QString::fromLocal8Bit(e.what()));
        return 1;
    }

    core->attach(&engine);
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(-1); },
        Qt::QueuedConnection);
    // A window whose scene graph cannot get its graphics context reports it
    // here instead of Qt aborting the program: while the terminal runs, it is
    // logged and the program ends with an error status; once the event loop
    // has ended (a frame still asked for as the program quits), it is only
    // noted.
    static bool eventLoopEnded = false;
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &app, [](QObject* object, const QUrl&) {
        if (auto* window = qobject_cast<QQuickWindow*>(object)) {
            QObject::connect(window, &QQuickWindow::sceneGraphError, window,
                             [](QQuickWindow::SceneGraphError, const QString& message) {
                                 if (eventLoopEnded) {
                                     VL_LOG_INFO("[MAIN] op=scene-graph status=skipped msg=", message);
                                     return;
                                 }
                                 VL_LOG_CRITICAL("[MAIN] op=scene-graph status=error msg=", message);
                                 QCoreApplication::exit(1);
                             });
        }
    });
    // Remote support shows and drives the main window (a session starts only
    // from the support panel, by the user's action).
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, core, [core](QObject* object, const QUrl&) {
        if (auto* window = qobject_cast<QQuickWindow*>(object))
            core->remoteControlService.setTargetWindow(window);
    });
    // The log store and the new-item sound's player (Qt Multimedia and the
    // sound server's client) are made right after the first frame, not
    // before it.
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, core, [core](QObject* object, const QUrl&) {
        if (auto* window = qobject_cast<QQuickWindow*>(object))
            core->runAfterFirstFrame(window);
    });
    if (qEnvironmentVariableIsSet(QuitAfterFirstFrameVariable) || qEnvironmentVariableIsSet(ReportFirstFrameVariable)) {
        const auto then = qEnvironmentVariableIsSet(QuitAfterFirstFrameVariable) ? FirstFrameReport::Then::Quit
                                                                                : FirstFrameReport::Then::KeepRunning;
        QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &app, [then](QObject* object, const QUrl&) {
            if (auto* window = qobject_cast<QQuickWindow*>(object))
                FirstFrameReport::watch(window, then);
        });
    }
    if (qEnvironmentVariableIsSet(QuitAfterLoadVariable)) {
        QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &app, [](QObject* object, const QUrl&) {
            if (object)
                QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        });
    }

    // The sign-in page's picture is decoded off the GUI thread from now on; the
    // page finds it decoded, or on its way, when it is made.
    QQmlComponent pictureComponent(&engine, QUrl(QStringLiteral("qrc:/vl4App/QLUI/Widgets/AuthBackgroundPicture.qml")));
    const std::unique_ptr<QObject> picture(pictureComponent.create());

    // With OpenGL, the window sets up the platform's support for it once the
    // driver is in.
    preload.waitForGraphics();
    engine.load(mainUrl);
    const int status = app.exec();
    eventLoopEnded = true;
    // Work still under way ends while the core and the application object
    // are there to take its results.
    vl::PendingWorkDrain::drain();
    return status;
}
