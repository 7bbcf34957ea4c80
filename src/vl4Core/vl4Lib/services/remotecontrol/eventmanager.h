#pragma once

#include "services/remotecontrol/eventfactory.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWindow>

// Applies the input of a remote-support session: each incoming JSON object
// becomes Qt input events posted to the target window (a press before its
// release), or a notification of the server (serverEvent). Without a target
// window every object is dropped. As an event filter it hands on the local
// events of the watched types (newEvent), unchanged.
class EventManager : public QObject
{
    Q_OBJECT
public:
    explicit EventManager(const QList<int>& watchedTypes, QObject* parent = nullptr);

    void setTargetWindow(QWindow* window);
    QWindow* targetWindow() const { return m_targetWindow; }

    void handleRemoteEvent(const QJsonObject& object);
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void newEvent(QEvent* event);
    // The operator's pointer, in window pixels, for each remote mouse move.
    void remoteMouseMove(QPoint p);
    void serverEvent(EventFactory::EventSource e);

private:
    const QList<int> m_watchedTypes;
    QPointer<QWindow> m_targetWindow;
};
