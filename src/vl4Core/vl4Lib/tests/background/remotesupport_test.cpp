// The pieces of remote support on their own: frame datagrams, the frame
// pacer, the input conversions and their injection, the address rules and the
// frame encoding.
#include "backgroundtest.h"

#include "logcapture.h"
#include "services/remotecontrol/eventfactory.h"
#include "services/remotecontrol/eventmanager.h"
#include "services/remotecontrol/fpsrater.h"
#include "services/remotecontrol/framedatagram.h"
#include "services/remotecontrol/iconnectionstrategy.h"
#include "services/remotecontrol/remotecontrolservice.h"
#include "services/remotecontrol/remotesupporturls.h"

#include <QImage>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QWindow>
#include <QtEndian>

namespace {

struct Header
{
    QByteArray magic;
    quint32 id;
    quint16 index;
    quint16 count;
    quint32 seconds;
    qsizetype payload;
};

Header headerOf(const QByteArray& datagram)
{
    const auto* data = reinterpret_cast<const uchar*>(datagram.constData());
    return {datagram.left(4), qFromBigEndian<quint32>(data + 4), qFromBigEndian<quint16>(data + 8),
            qFromBigEndian<quint16>(data + 10), qFromBigEndian<quint32>(data + 12), datagram.size() - 16};
}

// A window that keeps what reaches it.
class RecordingWindow : public QWindow
{
public:
    struct Seen
    {
        QEvent::Type type;
        QPointF position;
        int key = 0;
        QString text;
        Qt::MouseButton button = Qt::NoButton;
    };
    QList<Seen> seen;

protected:
    bool event(QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            seen.append({event->type(), mouse->position(), 0, {}, mouse->button()});
            return true;
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            seen.append({event->type(), {}, key->key(), key->text()});
            return true;
        }
        case QEvent::Wheel: {
            auto* wheel = static_cast<QWheelEvent*>(event);
            seen.append({event->type(), wheel->position(), wheel->angleDelta().y(), {}});
            return true;
        }
        default: return QWindow::event(event);
        }
    }
};

QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

TEST(FrameDatagram, FramesAreCutIntoChunksOf1200BytesBehindA16ByteHeader)
{
    const struct
    {
        int size;
        QList<qsizetype> payloads;
    } cases[] = {{2400, {1200, 1200}}, {2401, {1200, 1200, 1}}, {0, {0}}, {1199, {1199}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        QByteArray jpeg(c.size, '\0');
        for (int i = 0; i < c.size; ++i)
            jpeg[i] = char(i * 7);
        const QList<QByteArray> datagrams = FrameDatagram::frame(jpeg, 42, 1717000000);
        ASSERT_EQ(datagrams.size(), c.payloads.size());
        QByteArray joined;
        for (int i = 0; i < datagrams.size(); ++i) {
            const Header header = headerOf(datagrams[i]);
            EXPECT_EQ(header.magic, QByteArray("IMG0"));
            EXPECT_EQ(header.id, 42u);
            EXPECT_EQ(header.index, i);
            EXPECT_EQ(header.count, datagrams.size());
            EXPECT_EQ(header.seconds, 1717000000u);
            EXPECT_EQ(header.payload, c.payloads[i]);
            joined += datagrams[i].mid(16);
        }
        EXPECT_EQ(joined, jpeg);
    }
    EXPECT_EQ(FrameDatagram::frame(QByteArray(2400, 'x'), 1, 0).first().size(), 1216);
}

namespace {

// A video channel that only emits what a test tells it to.
class ChannelStub : public IConnectionStrategy
{
public:
    void configure(const QString&, quint16, const QString&, const QString&, const QString&) override {}
    void connectToServer() override {}
    void sendImage(const QByteArray&) override {}
    void disconnectFromServer() override {}
    bool isActive() const override { return true; }
};

} // namespace

TEST(FpsRater, AsksForOneFrameAtATimeAndFollowsTheChannel)
{
    FpsRater pacer;
    QSignalSpy frames(&pacer, &FpsRater::sendFrame);
    pacer.start();
    EXPECT_TRUE(pacer.isRunning());
    EXPECT_EQ(pacer.interval(), 33);
    EXPECT_EQ(pacer.quality(), 90);

    QMetaObject::invokeMethod(&pacer, "trySendFrame");
    ASSERT_EQ(frames.count(), 1);
    EXPECT_EQ(frames.takeFirst().at(0).toInt(), 90);
    QMetaObject::invokeMethod(&pacer, "onBytesWritten");
    EXPECT_EQ(pacer.interval(), 33) << "at the fastest pace and best quality a sent frame changes nothing";
    EXPECT_EQ(pacer.quality(), 90);

    LogCapture log;
    QMetaObject::invokeMethod(&pacer, "trySendFrame");
    ASSERT_EQ(frames.count(), 1);
    frames.clear();
    QMetaObject::invokeMethod(&pacer, "trySendFrame");
    QMetaObject::invokeMethod(&pacer, "trySendFrame");
    EXPECT_EQ(frames.count(), 0) << "no new frame while one is on its way";
    QMetaObject::invokeMethod(&pacer, "trySendFrame");
    EXPECT_EQ(pacer.interval(), 83) << "the third busy tick slows the pace";
    EXPECT_EQ(pacer.quality(), 80);
    EXPECT_TRUE(log.contains(QStringLiteral("[REMOTECONTROL] op=adjustFps status=slowdown fps=12.0482")));
    EXPECT_TRUE(log.contains(QStringLiteral("[REMOTECONTROL] op=adjustQuality status=reduce quality=80")));
    EXPECT_EQ(log.lines().value(0).file, QStringLiteral("fpsrater"));

    QMetaObject::invokeMethod(&pacer, "trySendFrame");
    ASSERT_EQ(frames.count(), 1) << "the lost frame was given up";
    EXPECT_EQ(frames.takeFirst().at(0).toInt(), 80);
    QMetaObject::invokeMethod(&pacer, "onBytesWritten");
    EXPECT_EQ(pacer.interval(), 73);
    EXPECT_EQ(pacer.quality(), 85);

    QMetaObject::invokeMethod(&pacer, "trySendFrame");
    pacer.onFrameDropped();
    QMetaObject::invokeMethod(&pacer, "trySendFrame");
    EXPECT_EQ(frames.count(), 2) << "a dropped frame frees the way at once";

    pacer.stop();
    EXPECT_FALSE(pacer.isRunning());
    pacer.start();
    EXPECT_EQ(pacer.interval(), 33);
    EXPECT_EQ(pacer.quality(), 90);

    // The channel's own signals free the way once it is attached.
    ChannelStub channel;
    pacer.attachStrategy(&channel);
    frames.clear();
    QMetaObject::invokeMethod(&pacer, "trySendFrame");
    emit channel.imageSent();
    QMetaObject::invokeMethod(&pacer, "trySendFrame");
    emit channel.imageDropped();
    QMetaObject::invokeMethod(&pacer, "trySendFrame");
    EXPECT_EQ(frames.count(), 3) << "a frame sent or dropped by the channel lets the next one go";
}

TEST(RemoteInput, ObjectsBecomeEventsPostedToTheWindow)
{
    RecordingWindow window;
    window.resize(1280, 720);
    EventManager events({int(QEvent::MouseMove)});
    QSignalSpy moves(&events, &EventManager::remoteMouseMove);
    QSignalSpy notices(&events, &EventManager::serverEvent);

    events.handleRemoteEvent(json(R"({"type": 1504})"));
    events.handleRemoteEvent(json(R"({"type": 5, "x": 100, "y": 100})"));
    EXPECT_EQ(notices.count(), 0) << "without a target window nothing is applied";
    EXPECT_EQ(moves.count(), 0);

    events.setTargetWindow(&window);
    const struct
    {
        const char* object;
        QList<QEvent::Type> posted;
    } cases[] = {
        {R"({"type": 5, "x": 32767.5, "y": 0})", {QEvent::MouseMove}},
        {R"({"type": 1001, "button": 1, "buttons": 1, "x": 0, "y": 65535})",
         {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}},
        {R"({"type": 1002, "key": 65, "text": "a"})", {QEvent::KeyPress, QEvent::KeyRelease}},
        {R"({"type": 6, "key": 16777220})", {QEvent::KeyPress}},
        {R"({"type": 31, "x": 32767, "y": 65535, "angle_y": 120})", {QEvent::Wheel}},
        {R"({"type": 4, "x": 1, "y": 1})", {}},
        {R"({"type": 1000})", {}},
        {R"({"type": 1003})", {}},
        {R"({"type": "5"})", {}},
        {R"({"type": 1504})", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.object);
        window.seen.clear();
        events.handleRemoteEvent(json(c.object));
        QCoreApplication::processEvents();
        QList<QEvent::Type> types;
        for (const RecordingWindow::Seen& seen : window.seen)
            types << seen.type;
        EXPECT_EQ(types, c.posted);
    }
    ASSERT_EQ(moves.count(), 1);
    EXPECT_EQ(moves.first().at(0).toPoint(), QPoint(640, 0));
    ASSERT_EQ(notices.count(), 1);
    EXPECT_EQ(notices.first().at(0).value<EventFactory::EventSource>(), EventFactory::EventReceiverConnected);

    window.seen.clear();
    events.handleRemoteEvent(json(R"({"type": 1001, "button": 1, "buttons": 1, "x": 0, "y": 65535})"));
    events.handleRemoteEvent(json(R"({"type": 6, "key": 65})"));
    QCoreApplication::processEvents();
    ASSERT_EQ(window.seen.size(), 3);
    EXPECT_EQ(window.seen[0].position, QPointF(0, 720)) << "the bottom-left corner";
    EXPECT_EQ(window.seen[0].button, Qt::LeftButton);
    EXPECT_EQ(window.seen[2].text, QString()) << "a key without text";

    // Input the session server places outside the window lands on its edge.
    const struct
    {
        const char* object;
        QPointF position;
    } outside[] = {
        {R"({"type": 2, "button": 1, "buttons": 1, "x": -1e300, "y": 1e300})", {0, 720}},
        {R"({"type": 3, "button": 1, "buttons": 0, "x": 70000, "y": -5})", {1280, 0}},
        {R"({"type": 5, "x": 2.6e7, "y": 0.9})", {1280, 0.9 * 720 / 65535}},
        {R"({"type": 31, "x": -2147483648, "y": 2147483647, "angle_y": 120})", {0, 720}},
    };
    for (const auto& c : outside) {
        SCOPED_TRACE(c.object);
        window.seen.clear();
        events.handleRemoteEvent(json(c.object));
        QCoreApplication::processEvents();
        ASSERT_EQ(window.seen.size(), 1);
        EXPECT_EQ(window.seen[0].position, c.position);
    }
    EXPECT_EQ(moves.last().at(0).toPoint(), QPoint(1280, 0));
}

TEST(RemoteInput, TheWheelTurnsWhereThePointerIs)
{
    RecordingWindow window;
    window.resize(1280, 720);
    EventManager events({});
    events.setTargetWindow(&window);

    // A wheel turn lands on the point a mouse move to the same coordinates
    // reaches: fractions of the normalised range included.
    const struct
    {
        const char* coordinates;
        QPointF position;
    } cases[] = {
        {R"("x": 32767.5, "y": 65535)", {640, 720}},
        {R"("x": 16383.75, "y": 32767.5)", {320, 360}},
        {R"("x": 1, "y": 1)", {1280.0 / 65535, 720.0 / 65535}},
        {R"("x": 65534, "y": 0.9)", {1280.0 * 65534 / 65535, 0.9 * 720 / 65535}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.coordinates);
        window.seen.clear();
        events.handleRemoteEvent(json(QByteArray(R"({"type": 5, )" + QByteArray(c.coordinates) + "}").constData()));
        events.handleRemoteEvent(
            json(QByteArray(R"({"type": 31, "angle_y": 120, )" + QByteArray(c.coordinates) + "}").constData()));
        QCoreApplication::processEvents();
        ASSERT_EQ(window.seen.size(), 2);
        EXPECT_EQ(window.seen[0].type, QEvent::MouseMove);
        EXPECT_EQ(window.seen[1].type, QEvent::Wheel);
        EXPECT_EQ(window.seen[1].key, 120);
        EXPECT_DOUBLE_EQ(window.seen[1].position.x(), c.position.x());
        EXPECT_DOUBLE_EQ(window.seen[1].position.y(), c.position.y());
        EXPECT_EQ(window.seen[1].position, window.seen[0].position);
    }
}

TEST(RemoteInput, LocalEventsAreWrittenNormalised)
{
    const QSize size(1280, 720);
    QMouseEvent move(QEvent::MouseMove, QPointF(639.5, 0), QPointF(639.5, 0), QPointF(639.5, 0), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    EXPECT_EQ(EventFactory::eventToJson(&move, size),
              json(R"({"type": 5, "button": 0, "buttons": 0, "x": 32767, "y": 0, "modifiers": 0})"));
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, QStringLiteral("A"));
    EXPECT_EQ(EventFactory::eventToJson(&key, size),
              json(R"({"type": 6, "key": 65, "modifiers": 33554432, "text": "A"})"));
    QWheelEvent wheel(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    EXPECT_TRUE(EventFactory::eventToJson(&wheel, size).isEmpty());
    EXPECT_EQ(EventFactory::eventToJson(&move, QSize(0, 0)).value(QStringLiteral("x")).toInt(), 0);

    EventManager events({int(QEvent::MouseMove)});
    QSignalSpy handedOn(&events, &EventManager::newEvent);
    QObject watched;
    EXPECT_FALSE(events.eventFilter(&watched, &move)) << "the event goes on to its receiver";
    EXPECT_FALSE(events.eventFilter(&watched, &key));
    EXPECT_EQ(handedOn.count(), 1) << "only the watched types are handed on";
}

TEST(RemoteSupportUrls, TheTokenTravelsEncryptedOrOnlyOverLoopback)
{
    const struct
    {
        const char* url;
        bool token;
    } cases[] = {
        {"https://support.example/rooms", true}, {"wss://support.example/events/sender", true},
        {"http://127.0.0.1:3000/rooms", true},   {"ws://[::1]:3000/events/sender", true},
        {"http://10.0.0.5:3000/rooms", false},   {"ws://support.example/events/sender", false},
        {"http://localhost:3000/rooms", false},  {"ftp://127.0.0.1/rooms", false},
        {"/rooms", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RemoteSupportUrls::mayCarryToken(QUrl(QString::fromLatin1(c.url))), c.token) << c.url;
    const QUrl server(QStringLiteral("https://Support.Example:443"));
    EXPECT_TRUE(RemoteSupportUrls::sameServer(QUrl(QStringLiteral("wss://support.example:8443/events")), server));
    EXPECT_FALSE(RemoteSupportUrls::sameServer(QUrl(QStringLiteral("wss://evil.example/events")), server));
    EXPECT_FALSE(RemoteSupportUrls::sameServer(QUrl(QStringLiteral("/events")), server));
}

TEST(RemoteSupportFrames, WideScreensAreScaledTo1280AndOthersSentAsTheyAre)
{
    const struct
    {
        QSize grabbed;
        QSize sent;
    } cases[] = {{{2560, 1600}, {1280, 800}}, {{1024, 768}, {1024, 768}}, {{1280, 720}, {1280, 720}}};
    for (const auto& c : cases) {
        QImage picture(c.grabbed, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        const QByteArray jpeg = RemoteControlService::encodeFrame(picture, 90);
        ASSERT_TRUE(jpeg.startsWith("\xFF\xD8")) << "a JPEG file";
        EXPECT_EQ(QImage::fromData(jpeg, "JPG").size(), c.sent);
    }
    EXPECT_TRUE(RemoteControlService::encodeFrame(QImage(), 90).isEmpty());
}
