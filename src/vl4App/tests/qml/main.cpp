#include "appfont.h"
#include "testkeys.h"
#include "testlanguage.h"
#include "tintimageprovider.h"
#include "testlistmodel.h"

#include <QDir>
#include <QObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqml.h>
#include <QtQuickTest>

class Setup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        qmlRegisterType<TestListModel>("VlTest", 1, 0, "TestListModel");
        QDir().mkpath(QStringLiteral(VL_QML_SHOT_DIR));
        // The program's interface font, so that texts wrap as in the program.
        AppFont::apply();
    }

    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->rootContext()->setContextProperty(QStringLiteral("testKeys"), new TestKeys(engine));
        engine->rootContext()->setContextProperty(QStringLiteral("testLanguage"), new TestLanguage(engine));
        // Where the screen tests save the pictures a person looks at.
        engine->rootContext()->setContextProperty(QStringLiteral("screenshotDir"), QStringLiteral(VL_QML_SHOT_DIR));
        engine->addImageProvider(QStringLiteral("tint"), new TintImageProvider);
    }
};

QUICK_TEST_MAIN_WITH_SETUP(vl4App_qml, Setup)

#include "main.moc"
