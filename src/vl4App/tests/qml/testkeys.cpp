/*
 * Builds key events and delivers them straight to an item or a window. The public calls differ
 * only in target, type and flags, and end in send() or sendToWindow(). Delivery is synchronous, so
 * the events can live on the stack and a test can check the effect on the next line.
 */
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
    // The press is fully handled before the release is sent.
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
        sendToWindow(window, type, key, modifiers, false);
}

void TestKeys::pressInWindow(QObject* window, int key, bool autoRepeat)
{
    sendToWindow(window, QEvent::KeyPress, key, 0, autoRepeat);
}

void TestKeys::releaseInWindow(QObject* window, int key, bool autoRepeat)
{
    sendToWindow(window, QEvent::KeyRelease, key, 0, autoRepeat);
}

void TestKeys::sendToWindow(QObject* window, int type, int key, int modifiers, bool autoRepeat)
{
    // A null pointer or an object that is not a window makes the call do nothing.
    auto* target = qobject_cast<QWindow*>(window);
    if (!target)
        return;
    QKeyEvent event(static_cast<QEvent::Type>(type), key, Qt::KeyboardModifiers(modifiers), QString(), autoRepeat);
    QCoreApplication::sendEvent(target, &event);
}

void TestKeys::send(QQuickItem* item, int type, int key, int modifiers, bool autoRepeat)
{
    if (!item)
        return;
    // The event carries no text, so only handlers that look at the key code respond to it.
    QKeyEvent event(static_cast<QEvent::Type>(type), key, Qt::KeyboardModifiers(modifiers), QString(), autoRepeat);
    QCoreApplication::sendEvent(item, &event);
}
