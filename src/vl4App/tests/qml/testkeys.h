#pragma once

#include <QObject>

class QQuickItem;

// Sends key events to an item, with control over the auto-repeat flag, which
// the key functions of Qt Quick Test cannot set.
class TestKeys : public QObject
{
    Q_OBJECT
public:
    explicit TestKeys(QObject* parent = nullptr);

    Q_INVOKABLE void press(QQuickItem* item, int key, int modifiers = 0, bool autoRepeat = false);
    Q_INVOKABLE void release(QQuickItem* item, int key, int modifiers = 0, bool autoRepeat = false);
    // A press and release handed to a window, which delivers them to its
    // active focus item as it does with a real keyboard.
    Q_INVOKABLE void clickInWindow(QObject* window, int key, int modifiers = 0);
    // One press or release handed to a window, with the auto-repeat flag: a
    // key held on a real keyboard.
    Q_INVOKABLE void pressInWindow(QObject* window, int key, bool autoRepeat = false);
    Q_INVOKABLE void releaseInWindow(QObject* window, int key, bool autoRepeat = false);

private:
    void send(QQuickItem* item, int type, int key, int modifiers, bool autoRepeat);
    static void sendToWindow(QObject* window, int type, int key, int modifiers, bool autoRepeat);
};
