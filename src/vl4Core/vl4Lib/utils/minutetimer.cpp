/*
 * Runs a single-shot timer, started anew from the clock's current second after each timeout.
 */
#include "utils/minutetimer.h"

MinuteTimer::MinuteTimer(QObject* parent) : MinuteTimer(Clock(), parent) {}

MinuteTimer::MinuteTimer(Clock clock, QObject* parent) : QObject(parent), m_clock(std::move(clock))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &MinuteTimer::onMinuteTimeOut);
    arm();
}

void MinuteTimer::stop()
{
    m_timer.stop();
}

void MinuteTimer::onMinuteTimeOut()
{
    emit timeout();
    arm();
}

void MinuteTimer::arm()
{
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
    // Second 45 gives 15000 ms and second 0 a full 60000, so the wait is never zero.
    const int seconds = now.time().second();
    m_timer.start((60 - seconds) * 1000);
}
