#include "testkeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QWindow>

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

void TestKeys::clickInWindow(QObject* window, int key, int modifiers)
{
    auto* target = qobject_cast<QWindow*>(window);
    if (!target)
        return;
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, Qt::KeyboardModifiers(modifiers));
        QCoreApplication::sendEvent(target, &event);
    }
}

void TestKeys::send(QQuickItem* item, int type, int key, int modifiers, bool autoRepeat)
{
    if (!item)
        return;
    QKeyEvent event(static_cast<QEvent::Type>(type), key, Qt::KeyboardModifiers(modifiers), QString(), autoRepeat);
    QCoreApplication::sendEvent(item, &event);
}
