/*
 * Links a remote session to a local window. Incoming objects pass through EventFactory and are
 * posted to the window's event queue or emitted as server notices; local events take the other
 * way, through eventFilter, once this object is installed as a filter.
 */
#include "services/remotecontrol/eventmanager.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <cmath>

EventManager::EventManager(const QList<int>& watchedTypes, QObject* parent)
    : QObject(parent), m_watchedTypes(watchedTypes)
{
    qRegisterMetaType<EventFactory::EventSource>();
}

void EventManager::setTargetWindow(QWindow* window)
{
    // Not owned: the QPointer turns null by itself when the window is destroyed.
    m_targetWindow = window;
}

bool EventManager::eventFilter(QObject* watched, QEvent* event)
{
    if (m_watchedTypes.contains(int(event->type())))
        emit newEvent(event);
    return QObject::eventFilter(watched, event);
}

void EventManager::handleRemoteEvent(const QJsonObject& object)
{
    QWindow* window = m_targetWindow;
    if (!window)
        return;
    int type = 0;
    QList<QEvent*> events;
    switch (EventFactory::classifyRemoteEvent(object, &type)) {
    case EventFactory::Kind::Mouse: {
        QMouseEvent* mouse = EventFactory::mouseEventFromJson(object, window);
        if (type == QEvent::MouseMove) {
            const QPointF at = mouse->position();
            // Emitted before the event is posted; a slot connected directly may destroy the
            // window, hence the second check below.
            emit remoteMouseMove(QPoint(int(std::round(at.x())), int(std::round(at.y()))));
        }
        events << mouse;
        break;
    }
    case EventFactory::Kind::Key: events << EventFactory::keyEventFromJson(object); break;
    case EventFactory::Kind::Wheel: events << EventFactory::wheelEventFromJson(object, window); break;
    case EventFactory::Kind::Click: events = EventFactory::clickFromJson(object, window); break;
    case EventFactory::Kind::KeyStroke: events = EventFactory::keyStrokeFromJson(object); break;
    case EventFactory::Kind::Server: emit serverEvent(EventFactory::EventSource(type)); return;
    case EventFactory::Kind::Ignored: return;
    }
    if (!m_targetWindow) { // gone while the pointer's move was reported
        // Ownership passes only with postEvent, so unposted events are deleted here.
        qDeleteAll(events);
        return;
    }
    // postEvent takes ownership and returns before delivery; equal priorities keep the press ahead
    // of its release.
    for (QEvent* event : events)
        QCoreApplication::postEvent(window, event, Qt::NormalEventPriority);
}
