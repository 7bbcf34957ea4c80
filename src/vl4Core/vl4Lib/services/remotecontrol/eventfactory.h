#pragma once

#include <QEvent>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QSize>

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class QWindow;

// The conversions between the JSON input events of a remote-support session
// and Qt's input events. Positions travel normalised: 0 is the window's left
// (top) edge and 65535 its right (bottom) edge. Numbers are read as whole
// JSON numbers; a missing key or another value reads as 0 (texts as empty,
// "inverted" as false).
//
//   "type" 2, 3, 5   mouse press, release, move ("button", "buttons", "x", "y", "modifiers")
//   "type" 6, 7      key press, release ("key", "modifiers", "text")
//   "type" 31        wheel ("x", "y", "delta_x", "delta_y", "angle_x", "angle_y", "phase", "inverted")
//   "type" 1001      click: a press and a release at one place
//   "type" 1002      key stroke: a key press and a key release
//   "type" 1501-1505 notifications of the server (EventSource)
class EventFactory
{
    Q_GADGET
public:
    enum EventSource {
        VideoReceiverConnected = 1501,
        VideoReceiverDisconnected = 1502,
        VideoReceiverLost = 1503,
        EventReceiverConnected = 1504,
        EventReceiverDisconnected = 1505,
    };
    Q_ENUM(EventSource)

    enum class Kind { Ignored, Mouse, Key, Wheel, Click, KeyStroke, Server };

    // The kind of an incoming object, and its "type" number.
    static Kind classifyRemoteEvent(const QJsonObject& object, int* type = nullptr);

    static QMouseEvent* mouseEventFromJson(const QJsonObject& object, QWindow* window);
    static QKeyEvent* keyEventFromJson(const QJsonObject& object);
    static QWheelEvent* wheelEventFromJson(const QJsonObject& object, QWindow* window);
    // A press, then a release (owned by the caller).
    static QList<QEvent*> clickFromJson(const QJsonObject& object, QWindow* window);
    static QList<QEvent*> keyStrokeFromJson(const QJsonObject& object);

    // A local mouse or key event in the outgoing form; an empty object for
    // any other event.
    static QJsonObject eventToJson(const QEvent* event, const QSize& windowSize);

    // A JSON member as a whole number in the 32-bit range, else 0.
    static int intOf(const QJsonObject& object, const QString& key);
};

Q_DECLARE_METATYPE(EventFactory::EventSource)
