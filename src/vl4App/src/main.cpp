#include "appcore/appcore.h"
#include "exceptions/appexception.h"
#include "utils/logmessage.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QUrl>

#include <memory>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("Velmora Kitchen"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.0.0"));
    app.setProperty("VERSION_CODE", QStringLiteral("174"));
    app.setProperty("SHORT_APP_NAME", QStringLiteral("kt"));
    app.setProperty("LONG_APP_NAME", QStringLiteral("kitchen"));

    std::unique_ptr<AppCore> core;
    try {
        core = std::make_unique<AppCore>();
    } catch (const AppException& e) {
        VL_LOG_CRITICAL("[MAIN] op=start status=error msg=", e.message(), " desc=", e.description());
        return 1;
    }

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.rootContext()->setContextProperty(QStringLiteral("appCore"), core.get());
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     [] { QCoreApplication::exit(-1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/vl4App/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return -1;
    return app.exec();
}
