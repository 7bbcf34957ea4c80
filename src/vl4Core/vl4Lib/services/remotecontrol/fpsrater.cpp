/*
 * Closes a feedback loop between the timer and the video channel: trySendFrame() raises the
 * in-flight flag and emits sendFrame(), and a sent or dropped frame lowers it again. Only a frame
 * that went through improves pace and quality; a drop leaves both as they are. start() returns to
 * the best values, so nothing carries over from an earlier run.
 */
#include "services/remotecontrol/fpsrater.h"

#include "services/remotecontrol/iconnectionstrategy.h"
#include "utils/logmessage.h"

#include <algorithm>

namespace {

constexpr const char* RaterLogFile = "fpsrater";

double framesPerSecond(int interval)
{
    return interval > 0 ? 1000.0 / interval : 0.0;
}

} // namespace

FpsRater::FpsRater(QObject* parent) : QObject(parent)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &FpsRater::trySendFrame);
}

void FpsRater::attachStrategy(IConnectionStrategy* strategy)
{
    connect(strategy, &IConnectionStrategy::imageSent, this, &FpsRater::onBytesWritten);
    connect(strategy, &IConnectionStrategy::imageDropped, this, &FpsRater::onFrameDropped);
}

void FpsRater::start()
{
    m_frameInFlight = false;
    m_quality = MaxQuality;
    setInterval(MinInterval);
    m_timer.start();
}

void FpsRater::stop()
{
    m_frameInFlight = false;
    m_timer.stop();
}

void FpsRater::setInterval(int milliseconds)
{
    m_interval = milliseconds;
    m_timer.setInterval(milliseconds);
}

void FpsRater::trySendFrame()
{
    if (!m_frameInFlight) {
        m_busyTicks = 0;
        // Set before the signal: the slot may call onFrameDropped() before emit returns, and
        // setting the flag afterwards would undo that.
        m_frameInFlight = true;
        emit sendFrame(m_quality);
        return;
    }
    if (m_busyTicks++ < 2)
        return;
    // The third tick without the frame through: the channel is slower than
    // the pace.
    if (m_interval < MaxInterval) {
        // The check comes before the step, so the interval can pass MaxInterval once: 33 + 19 × 50
        // = 983, then 1033, where it stays.
        setInterval(m_interval + 50);
        VL_LOG_AS(RaterLogFile, 0, "[REMOTECONTROL] op=adjustFps status=slowdown fps=", framesPerSecond(m_interval));
    }
    if (m_quality > MinQuality) {
        m_quality = std::max(MinQuality, m_quality - 10);
        VL_LOG_AS(RaterLogFile, 0, "[REMOTECONTROL] op=adjustQuality status=reduce quality=", m_quality);
    }
    m_busyTicks = 0;
    m_frameInFlight = false;
}

void FpsRater::onBytesWritten()
{
    m_frameInFlight = false;
    if (m_interval > MinInterval) {
        // Recovery is slower than the slowdown: 83 ms needs five sent frames to get back to 33.
        setInterval(std::max(MinInterval, m_interval - 10));
        VL_LOG_AS(RaterLogFile, 0, "[REMOTECONTROL] op=adjustFps status=speedup fps=", framesPerSecond(m_interval));
    }
    if (m_quality < MaxQuality) {
        m_quality = std::min(MaxQuality, m_quality + 5);
        VL_LOG_AS(RaterLogFile, 0, "[REMOTECONTROL] op=adjustQuality status=improve quality=", m_quality);
    }
}

void FpsRater::onFrameDropped()
{
    m_frameInFlight = false;
}
