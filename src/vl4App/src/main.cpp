#include "appfont.h"
#include "appidentity.h"
#include "cachingnetworkaccessmanagerfactory.h"
#include "exceptions/appexception.h"
#include "qmlappcore.h"
#include "utils/logmessage.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <exception>

// Set (to anything) to end the program with status 0 as soon as the main
// window has been created; for start-up checks without a display.
static constexpr const char* QuitAfterLoadVariable = "VL4APP_QUIT_AFTER_LOAD";
// Set (to anything) to print FirstFrameLine on standard output when the main
// window has shown its first frame, and end with status 0 (the start-up
// benchmark times the program by it).
static constexpr const char* QuitAfterFirstFrameVariable = "VL4APP_QUIT_AFTER_FIRST_FRAME";
static constexpr const char* FirstFrameLine = "VL4APP_FIRST_FRAME";

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    AppIdentity::apply(app);
    AppFont::apply();

    // The factory outlives the engine that uses it.
    CachingNetworkAccessManagerFactory networkFactory;
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.setNetworkAccessManagerFactory(&networkFactory);

    // The whole core starts here, before any QML is loaded. A store that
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

    engine.rootContext()->setContextProperty(QStringLiteral("appCore"), core);
    QObject::connect(
        core, &QmlAppCore::retranslateUI, core, [&engine] { engine.retranslate(); }, Qt::DirectConnection);
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(-1); },
        Qt::QueuedConnection);
    // Remote support shows and drives the main window (a session starts only
    // from the support panel, by the user's action).
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, core, [core](QObject* object, const QUrl&) {
        if (auto* window = qobject_cast<QQuickWindow*>(object))
            core->remoteControlService.setTargetWindow(window);
    });
    if (qEnvironmentVariableIsSet(QuitAfterFirstFrameVariable)) {
        QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &app, [](QObject* object, const QUrl&) {
            auto* window = qobject_cast<QQuickWindow*>(object);
            if (!window)
                return;
            QObject::connect(
                window, &QQuickWindow::frameSwapped, window,
                [] {
                    std::fputs(FirstFrameLine, stdout);
                    std::fputc('\n', stdout);
                    std::fflush(stdout);
                    QCoreApplication::exit(0);
                },
                Qt::SingleShotConnection);
        });
    }
    if (qEnvironmentVariableIsSet(QuitAfterLoadVariable)) {
        QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &app, [](QObject* object, const QUrl&) {
            if (object)
                QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        });
    }

    engine.load(QUrl(QStringLiteral("qrc:/vl4App/Main.qml")));
    return app.exec();
}
