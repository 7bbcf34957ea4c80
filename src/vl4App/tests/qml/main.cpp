#include "testkeys.h"

#include <QObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

class Setup : public QObject
{
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->rootContext()->setContextProperty(QStringLiteral("testKeys"), new TestKeys(engine));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(vl4App_qml, Setup)

#include "main.moc"
