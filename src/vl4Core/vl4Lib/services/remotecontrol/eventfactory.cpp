/*
 * Translates between JSON input objects and Qt events in both directions. For incoming objects,
 * classifyRemoteEvent comes first and its result tells the caller which of the FromJson methods
 * fits, since those do not check the type themselves. They return new events that belong to the
 * caller until posted. Incoming positions are held to the window and scaled by its current size;
 * eventToJson does the reverse scaling for local events, without holding them to the window.
 */
#include "services/remotecontrol/eventfactory.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A double, so that the scaling below is not an integer division and fractions of a pixel survive.
constexpr double Scale = 65535.0;

// A normalised coordinate of the operator's input, held to the window (0 the
// left or top edge, 65535 the right or bottom one): a message from the session
// server cannot place input outside the terminal's window, nor at a point
// beyond the range of the screen's integer coordinates.
double withinWindow(double coordinate)
{
    // std::clamp passes NaN through, so values that are not finite are caught first; an infinite
    // one becomes 0, not the far edge.
    return std::isfinite(coordinate) ? std::clamp(coordinate, 0.0, Scale) : 0.0;
}

QPointF windowPosition(const QJsonObject& object, QWindow* window)
{
    // 32768 across a window 1920 wide gives 32768 * 1920 / 65535, about 960.01. The full 65535
    // gives 1920, the edge itself, one past the last pixel column. Without a window the point is
    // (0, 0).
    const double x = withinWindow(object.value(QStringLiteral("x")).toDouble());
    const double y = withinWindow(object.value(QStringLiteral("y")).toDouble());
    const double w = window ? window->width() : 0;
    const double h = window ? window->height() : 0;
    return {x * w / Scale, y * h / Scale};
}

QPointF screenPosition(const QPointF& windowPos, QWindow* window)
{
    // mapToGlobal is given whole pixels here, so 960.01 becomes 960. The conversion to int stays
    // in range because windowPosition has already bounded the point by the window's size.
    const QPoint truncated(int(windowPos.x()), int(windowPos.y()));
    return window ? QPointF(window->mapToGlobal(truncated)) : QPointF(truncated);
}

QMouseEvent* mouseEvent(QEvent::Type type, const QJsonObject& object, QWindow* window)
{
    const QPointF local = windowPosition(object, window);
    // The same point serves as local and as scene position. The type is a parameter so that
    // clickFromJson can build a press and a release from one object whose own "type" is neither.
    return new QMouseEvent(type, local, local, screenPosition(local, window),
                           Qt::MouseButton(EventFactory::intOf(object, QStringLiteral("button"))),
                           Qt::MouseButtons(EventFactory::intOf(object, QStringLiteral("buttons"))),
                           Qt::KeyboardModifiers(EventFactory::intOf(object, QStringLiteral("modifiers"))),
                           QPointingDevice::primaryPointingDevice());
}

QKeyEvent* keyEvent(QEvent::Type type, const QJsonObject& object)
{
    // Made as a single key, not an auto-repeat, with a count of 1.
    return new QKeyEvent(type, EventFactory::intOf(object, QStringLiteral("key")),
                         Qt::KeyboardModifiers(EventFactory::intOf(object, QStringLiteral("modifiers"))),
                         object.value(QStringLiteral("text")).toString(), false, 1);
}

// Rounds half away from zero into the 32-bit range.
qint64 roundedPixel(double value)
{
    if (!std::isfinite(value))
        return 0;
    // The clamp has to come before the conversion, as converting a double beyond the integer's
    // range is undefined. The 64-bit result leaves room for the multiplication by 65535 in
    // eventToJson.
    const double rounded = std::round(value);
    return qint64(std::clamp(rounded, double(std::numeric_limits<int>::min()),
                             double(std::numeric_limits<int>::max())));
}

} // namespace

int EventFactory::intOf(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return 0;
    // 3.0 reads as 3, while 2.5, 3000000000 and the string "3" read as 0. The range test comes
    // before the cast, which would be undefined for a larger number.
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        return 0;
    return int(number);
}

EventFactory::Kind EventFactory::classifyRemoteEvent(const QJsonObject& object, int* type)
{
    // The number is handed out even for an ignored object. A missing or malformed "type" is 0,
    // which matches no case and ends as Ignored.
    const int t = intOf(object, QStringLiteral("type"));
    if (type)
        *type = t;
    switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: return Kind::Mouse;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: return Kind::Key;
    case QEvent::Wheel: return Kind::Wheel;
    case 1001: return Kind::Click;
    case 1002: return Kind::KeyStroke;
    default: break;
    }
    // A range test, so the EventSource values must stay consecutive: a new one has to fall between
    // the first and the last or move a bound.
    if (t >= VideoReceiverConnected && t <= EventReceiverDisconnected)
        return Kind::Server;
    return Kind::Ignored;
}

QMouseEvent* EventFactory::mouseEventFromJson(const QJsonObject& object, QWindow* window)
{
    return mouseEvent(QEvent::Type(intOf(object, QStringLiteral("type"))), object, window);
}

QKeyEvent* EventFactory::keyEventFromJson(const QJsonObject& object)
{
    return keyEvent(QEvent::Type(intOf(object, QStringLiteral("type"))), object);
}

QWheelEvent* EventFactory::wheelEventFromJson(const QJsonObject& object, QWindow* window)
{
    // The same point as a mouse event's: fractions of the normalised range
    // and of a pixel are kept.
    const QPointF local = windowPosition(object, window);
    // The button and the modifiers are fixed to none, as the wheel object has no keys for them.
    return new QWheelEvent(local, screenPosition(local, window),
                           QPoint(intOf(object, QStringLiteral("delta_x")), intOf(object, QStringLiteral("delta_y"))),
                           QPoint(intOf(object, QStringLiteral("angle_x")), intOf(object, QStringLiteral("angle_y"))),
                           Qt::NoButton, Qt::NoModifier, Qt::ScrollPhase(intOf(object, QStringLiteral("phase"))),
                           object.value(QStringLiteral("inverted")).toBool(), Qt::MouseEventNotSynthesized,
                           QPointingDevice::primaryPointingDevice());
}

QList<QEvent*> EventFactory::clickFromJson(const QJsonObject& object, QWindow* window)
{
    // Two separate events from the same object, in the order they must be posted;
    // keyStrokeFromJson follows the same pattern.
    return {mouseEvent(QEvent::MouseButtonPress, object, window),
            mouseEvent(QEvent::MouseButtonRelease, object, window)};
}

QList<QEvent*> EventFactory::keyStrokeFromJson(const QJsonObject& object)
{
    return {keyEvent(QEvent::KeyPress, object), keyEvent(QEvent::KeyRelease, object)};
}

QJsonObject EventFactory::eventToJson(const QEvent* event, const QSize& windowSize)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
        // The cast relies on the case labels: these types are carried by QMouseEvent, as the key
        // types below are by QKeyEvent.
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        const QPointF position = mouse->position();
        const qint64 w = windowSize.width();
        const qint64 h = windowSize.height();
        // Multiplying before the integer division keeps the precision: pixel 960 of 1920 gives 960
        // * 65535 / 1920 = 32767. A size of 0 gives 0 instead of a division by zero, and a pointer
        // outside the window gives a value below 0 or above 65535.
        return {
            {QStringLiteral("type"), int(event->type())},
            {QStringLiteral("button"), int(mouse->button())},
            {QStringLiteral("buttons"), int(mouse->buttons())},
            {QStringLiteral("x"), w > 0 ? roundedPixel(position.x()) * 65535 / w : 0},
            {QStringLiteral("y"), h > 0 ? roundedPixel(position.y()) * 65535 / h : 0},
            {QStringLiteral("modifiers"), int(mouse->modifiers())},
        };
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* key = static_cast<const QKeyEvent*>(event);
        return {
            {QStringLiteral("type"), int(event->type())},
            {QStringLiteral("key"), key->key()},
            {QStringLiteral("modifiers"), int(key->modifiers())},
            {QStringLiteral("text"), key->text()},
        };
    }
    default: return {};
    }
}
