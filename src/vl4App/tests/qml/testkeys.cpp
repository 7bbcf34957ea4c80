#include "testkeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>

TestKeys::TestKeys(QObject* parent)
    : QObject(parent)
{
}

void TestKeys::press(QQuickItem* item, int key, int modifiers, bool autoRepeat)
{
    send(item, QEvent::KeyPress, key, modifiers, autoRepeat);
}

void TestKeys::release(QQuickItem* item, int key, int modifiers, bool autoRepeat)
{
    send(item, QEvent::KeyRelease, key, modifiers, autoRepeat);
}

void TestKeys::send(QQuickItem* item, int type, int key, int modifiers, bool autoRepeat)
{
    if (!item)
        return;
    QKeyEvent event(static_cast<QEvent::Type>(type), key, Qt::KeyboardModifiers(modifiers), QString(), autoRepeat);
    QCoreApplication::sendEvent(item, &event);
}
