// A register line over a serial port: the process-wide front opens one end of
// a pseudo-terminal pair made by socat, the test plays the register on the
// other end.

#include "devices/shared/nativeserialport.h"

#include "eventloop.h"
#include "qtprinters.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using KktPrintingShared::NativeSerialPort;

namespace {

// What a register driver subscribes with.
class LineReceiver : public QObject
{
public:
    // Appends, because a serial line may deliver one answer in several pieces. The class needs no
    // Q_OBJECT, as its methods are passed as member pointers.
    void onData(QByteArray data) { received += data; }
    void onError(QString message) { errors.append(message); }

    QByteArray received;
    QStringList errors;
};

// socat's pseudo-terminal pair; the test end is opened raw and non-blocking.
class PtyPair
{
public:
    // A failure at any step leaves m_fd at -1, so ready() is false and the tests skip themselves.
    PtyPair()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
            return;
        // The doubled -d makes socat print its notices to standard error; the names of both
        // terminals and the start of the transfer are read from there.
        m_socat.start(QStringLiteral("socat"), {QStringLiteral("-d"), QStringLiteral("-d"),
                                                QStringLiteral("pty,raw,echo=0"), QStringLiteral("pty,raw,echo=0")});
        QByteArray log;
        const QRegularExpression pty(QStringLiteral("PTY is (\\S+)"));
        // A read can end in the middle of a line, so the log is kept and searched again from its
        // start, with the names cleared to avoid duplicates. The wait also ends when socat is not
        // running.
        waitUntil([&] {
            log += m_socat.readAllStandardError();
            m_names.clear();
            for (auto match = pty.globalMatch(QString::fromLocal8Bit(log)); match.hasNext();)
                m_names.append(match.next().captured(1));
            return (m_names.size() >= 2 && log.contains("starting data transfer loop"))
                   || m_socat.state() == QProcess::NotRunning;
        });
        if (m_names.size() < 2)
            return;
        // O_NOCTTY keeps the terminal from becoming this process's controlling one; O_NONBLOCK
        // lets take() return when no bytes are waiting.
        m_fd = ::open(m_names[1].toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_fd >= 0) {
            // Raw mode turns off echo and the translation of line ends, so "\r\n" passes unchanged
            // both ways.
            termios mode{};
            ::tcgetattr(m_fd, &mode);
            ::cfmakeraw(&mode);
            ::tcsetattr(m_fd, TCSANOW, &mode);
        }
    }
    ~PtyPair()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_socat.terminate();
        m_socat.waitForFinished(5000);
    }

    bool ready() const { return m_fd >= 0; }
    QString terminalPort() const { return m_names.value(0); }
    // A partial write counts as a failure too, since the number of bytes written is compared with
    // the full size.
    void send(const QByteArray& bytes) { EXPECT_EQ(::write(m_fd, bytes.constData(), size_t(bytes.size())), bytes.size()); }
    QByteArray take()
    {
        QByteArray out;
        char buffer[256];
        // Reads until nothing is left: on the non-blocking descriptor read() then returns -1,
        // which ends the loop.
        for (ssize_t got; (got = ::read(m_fd, buffer, sizeof buffer)) > 0;)
            out.append(buffer, got);
        return out;
    }

private:
    QProcess m_socat;
    QStringList m_names;
    int m_fd = -1;
};

} // namespace

TEST(SerialLine, RegisterAnswersReachTheOneSubscriberOfThePort)
{
    PtyPair pair;
    if (!pair.ready())
        GTEST_SKIP() << "socat could not make a pseudo-terminal pair";
    NativeSerialPort* front = NativeSerialPort::instance();
    const QString port = pair.terminalPort();
    EXPECT_FALSE(front->isOpen(port));
    ASSERT_TRUE(front->open(port, 115200));
    EXPECT_TRUE(front->isOpen(port));

    LineReceiver driver;
    EXPECT_TRUE(front->subscribe(port, &driver, &LineReceiver::onData, &LineReceiver::onError));
    LineReceiver intruder;
    // A port has one subscriber: the second is refused, and the first keeps receiving, as the
    // checks below show.
    EXPECT_FALSE(front->subscribe(port, &intruder, &LineReceiver::onData, &LineReceiver::onError));

    // A command out, the register's answer back.
    front->write(port, QByteArray("<GET DATE='?'/>\r\n"));
    QByteArray command;
    // take() returns what has arrived so far, so the pieces are joined until the line end appears.
    ASSERT_TRUE(waitUntil([&] {
        command += pair.take();
        return command.endsWith("\r\n");
    }));
    EXPECT_EQ(command, QByteArray("<GET DATE='?'/>\r\n"));
    pair.send(QByteArray("<OK DATE='2024-05-01'/>\r\n"));
    ASSERT_TRUE(waitUntil([&] { return driver.received.endsWith("\r\n"); }));
    EXPECT_EQ(driver.received, QByteArray("<OK DATE='2024-05-01'/>\r\n"));
    EXPECT_TRUE(intruder.received.isEmpty());

    // A driver's worker thread writes through the same front.
    QFuture<void> fromWorker = QtConcurrent::run([front, port] { front->write(port, QByteArray("PING\r\n")); });
    ASSERT_TRUE(waitFor(fromWorker));
    QByteArray ping;
    ASSERT_TRUE(waitUntil([&] {
        ping += pair.take();
        return ping.endsWith("\r\n");
    }));
    EXPECT_EQ(ping, QByteArray("PING\r\n"));
}

TEST(SerialLine, DataForAGoneOrMissingSubscriberIsDropped)
{
    PtyPair pair;
    if (!pair.ready())
        GTEST_SKIP() << "socat could not make a pseudo-terminal pair";
    NativeSerialPort* front = NativeSerialPort::instance();
    const QString port = pair.terminalPort();
    ASSERT_TRUE(front->open(port, 9600));
    {
        // The receiver is destroyed at the end of this block without unsubscribing, so the bytes
        // sent next meet a subscriber that is gone.
        auto receiver = std::make_unique<LineReceiver>();
        if (!front->subscribe(port, receiver.get(), &LineReceiver::onData, &LineReceiver::onError))
            GTEST_SKIP() << "this process already used the pseudo-terminal's name";
    }
    pair.send(QByteArray("nobody listens\r\n"));
    front->handleReadyRead(QStringLiteral("/dev/no-such-port"), QByteArray("x"));
    front->handleError(QStringLiteral("/dev/no-such-port"), QStringLiteral("x"));
    bool done = false;
    // Leaves 30 ms for a delivery to happen. There is no receiver left to inspect, so the test
    // passes by getting through this without a crash.
    QTimer::singleShot(30, [&] { done = true; });
    waitUntil([&] { return done; });
    SUCCEED() << "nothing was called";

    // The port's next receiver (a new driver object) takes the gone one's place.
    LineReceiver successor;
    ASSERT_TRUE(front->subscribe(port, &successor, &LineReceiver::onData, &LineReceiver::onError));
    pair.send(QByteArray("again\r\n"));
    // Compares the end only, so leftovers of the earlier line do not matter.
    ASSERT_TRUE(waitUntil([&] { return successor.received.endsWith("again\r\n"); }));

    EXPECT_FALSE(front->open(QStringLiteral("/dev/no-such-serial-port"), 9600));
    LineReceiver failures;
    // Subscribing works although open() failed, which is how the error finds a receiver.
    ASSERT_TRUE(front->subscribe(QStringLiteral("/dev/no-such-serial-port"), &failures, &LineReceiver::onData,
                                 &LineReceiver::onError));
    front->write(QStringLiteral("/dev/no-such-serial-port"), QByteArray("x"));
    // Checked right after write() without waiting, so the error must be delivered during the call.
    EXPECT_FALSE(failures.errors.isEmpty()) << "writing to a port that is not open is reported";
}
