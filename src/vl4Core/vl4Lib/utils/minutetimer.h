#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <functional>

// Emits timeout() at the turn of every minute of the wall clock (in the first
// second of the minute, at the fraction of a second it was armed at), so that
// views that depend on the time of day refresh when a minute begins instead
// of on a drifting 60-second period. Armed when built; each timeout re-arms
// from the clock's new time, so a jump of the clock counts from the next
// arming on. Lives on the thread that built it.
class MinuteTimer : public QObject
{
    Q_OBJECT
public:
    // The local date and time; replaceable for tests.
    using Clock = std::function<QDateTime()>;

    explicit MinuteTimer(QObject* parent = nullptr);
    explicit MinuteTimer(Clock clock, QObject* parent = nullptr);

    // No further timeout until the timer is armed again (a timeout handler
    // that calls stop() is undone by the re-arming that follows it).
    void stop();
    bool isActive() const { return m_timer.isActive(); }
    // The interval of the armed shot, in milliseconds.
    int interval() const { return m_timer.interval(); }

signals:
    void timeout();

private slots:
    void onMinuteTimeOut();

private:
    void arm();

    Clock m_clock;
    QTimer m_timer;
};
