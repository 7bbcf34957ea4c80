#pragma once

#include <QObject>
#include <QTimer>

class IConnectionStrategy;

// The frame clock of a remote-support session. While running it asks for one
// frame per tick (sendFrame with the JPEG quality), starting at 33 ms and
// quality 90. One frame is on its way at a time: a tick that finds the last
// frame neither sent (imageSent) nor dropped (imageDropped, or
// onFrameDropped when nothing was captured) asks for none; on the third such
// tick in a row the pace slows by 50 ms (up to about 1 s) and the quality
// drops by 10 (not below 30), and the frame is given up so the stream never
// stalls. Each frame sent speeds the pace up by 10 ms (not below 33 ms) and
// raises the quality by 5 (not above 90).
class FpsRater : public QObject
{
    Q_OBJECT
public:
    static constexpr int MinInterval = 33;
    static constexpr int MaxInterval = 1000;
    static constexpr int MinQuality = 30;
    static constexpr int MaxQuality = 90;

    explicit FpsRater(QObject* parent = nullptr);

    // Connects the transport's imageSent and imageDropped to the pacer (for
    // as long as the transport lives).
    void attachStrategy(IConnectionStrategy* strategy);

    bool isRunning() const { return m_timer.isActive(); }
    int interval() const { return m_interval; }
    int quality() const { return m_quality; }

signals:
    void sendFrame(int quality);

public slots:
    void start();
    void stop();
    // No frame came of the last request (nothing to capture, or dropped).
    void onFrameDropped();

private slots:
    void trySendFrame();
    void onBytesWritten();

private:
    void setInterval(int milliseconds);

    QTimer m_timer;
    bool m_frameInFlight = false;
    int m_busyTicks = 0;
    int m_interval = MinInterval;
    int m_quality = MaxQuality;
};
