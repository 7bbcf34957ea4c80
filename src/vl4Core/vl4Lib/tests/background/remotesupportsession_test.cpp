// Remote-support sessions against the remote-support server stand-in on
// 127.0.0.1: a room, the event channel, the video over UDP or WebSocket, the
// operator's input, the server's notices, and the end of the session.
#include "backgroundtest.h"

#include "appcore/appenv.h"
#include "remotesupportstandin.h"
#include "services/remotecontrol/remotecontrolservice.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QSignalSpy>

#include <memory>

using namespace bgtest;

namespace {

const QString Token = QStringLiteral("dGVzdC10b2tlbi1mb3ItcnMtMDE=");

class RemoteSupportSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        standin = std::make_unique<RemoteSupportStandin>(Token);
        if (!standin->startError().isEmpty())
            GTEST_FAIL() << standin->startError().toStdString();
        picture = QImage(2560, 1600, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        service.setFrameGrabber([this] { return picture; });
        window.resize(1280, 800);
        service.setTargetWindow(&window);
        QObject::connect(&service, &RemoteControlService::changeStatus, &service,
                         [this](const QString& status, const QVariant&) { statuses << status; });
    }
    void TearDown() override
    {
        service.stop();
        QCoreApplication::processEvents();
    }

    void configure(const QString& type, const QString& host = QString())
    {
        RemoteControlConfig config;
        config.host = host.isEmpty() ? standin->host() : host;
        config.apiToken = Token;
        config.udp_port = standin->udpPort();
        config.type_connection = type;
        env.remoteControlConfig.setValue(config);
    }

    bool hasStatus(const QString& status) const { return statuses.contains(status); }
    bool waitForStatus(const QString& status) { return waitUntil([&] { return hasStatus(status); }); }
    bool run(const QString& command) { return standin->command(command); }

    std::unique_ptr<RemoteSupportStandin> standin;
    AppEnv env;
    QQuickWindow window;
    RemoteControlService service{&env};
    QImage picture;
    QStringList statuses;
};

} // namespace

TEST_F(RemoteSupportSessionTest, UdpSessionStreamsFramesTakesInputAndEnds)
{
    configure(QStringLiteral("udp"));
    QSignalSpy pointer(&service, &RemoteControlService::remoteMouseMove);
    service.start();
    ASSERT_TRUE(waitForStatus(QStringLiteral("event_connected")));
    EXPECT_EQ(statuses.mid(0, 4), (QStringList{"start", "video_connected", "wait_connect_receiver", "event_connected"}));
    EXPECT_TRUE(service.isConnected());

    const QJsonObject afterStart = standin->status();
    const QJsonArray rooms = afterStart.value(QStringLiteral("rooms")).toArray();
    ASSERT_EQ(rooms.size(), 1);
    EXPECT_EQ(rooms[0].toObject().value(QStringLiteral("type_connection")).toString(), QStringLiteral("udp"));
    EXPECT_EQ(rooms[0].toObject().value(QStringLiteral("content_type")).toString(), QStringLiteral("application/json"));
    EXPECT_EQ(service.sessionCode(), rooms[0].toObject().value(QStringLiteral("code")).toString());

    // Frames: registered with the session code, then paced frames, each a
    // whole JPEG, numbered from 1 without a gap.
    ASSERT_TRUE(run(QStringLiteral("wait-registered")));
    ASSERT_TRUE(run(QStringLiteral("wait-udp-frames 5")));
    const QJsonObject streaming = standin->status();
    EXPECT_EQ(streaming.value(QStringLiteral("udp_log")).toArray().first().toArray(),
              (QJsonArray{"SREG", service.sessionCode()}));
    const QJsonArray frames = streaming.value(QStringLiteral("udp_frames")).toArray();
    ASSERT_GE(frames.size(), 5);
    for (int i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].toArray().at(0).toInt(), i + 1);
        EXPECT_TRUE(frames[i].toArray().at(2).toBool()) << "frame " << i + 1 << " is a JPEG";
    }
    EXPECT_EQ(streaming.value(QStringLiteral("udp_bad")).toInt(), 0);
    // How fast the pace is now depends on how busy the machine was while the
    // frames were taken; the pacer's steps have a test of their own.
    EXPECT_TRUE(service.pacer().isRunning());

    // "PLAY" only counts from the server's own address and port, and once.
    ASSERT_TRUE(run(QStringLiteral("play-foreign")));
    ASSERT_TRUE(run(QStringLiteral("play-foreign")));
    ASSERT_TRUE(run(QStringLiteral("play")));
    ASSERT_TRUE(waitForStatus(QStringLiteral("video_receiver_connected")));
    ASSERT_TRUE(run(QStringLiteral("play")));
    ASSERT_TRUE(run(QStringLiteral("event {\"type\": 1504}")));
    ASSERT_TRUE(waitForStatus(QStringLiteral("event_receiver_connected")));
    EXPECT_EQ(statuses.count(QStringLiteral("video_receiver_connected")), 1)
        << "the foreign datagrams were ignored and the second PLAY reports nothing";
    ASSERT_TRUE(run(QStringLiteral("event {\"type\": 1501}")));
    ASSERT_TRUE(run(QStringLiteral("event {\"type\": 1505}")));
    ASSERT_TRUE(waitForStatus(QStringLiteral("event_receiver_disconnected")));
    EXPECT_EQ(statuses.count(QStringLiteral("video_receiver_connected")), 1) << "1501 is for WebSocket video only";

    // The operator's input reaches the window; its pointer is reported.
    ASSERT_TRUE(run(QStringLiteral("event {\"type\": 5, \"x\": 32767.5, \"y\": 32767.5}")));
    ASSERT_TRUE(waitUntil([&] { return pointer.count() == 1; }));
    EXPECT_EQ(pointer.first().at(0).toPoint(), QPoint(640, 400));

    // A local pointer move goes back to the operator, normalised.
    QMouseEvent move(QEvent::MouseMove, QPointF(320, 200), QPointF(320, 200), QPointF(320, 200), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &move);
    // Other events of the terminal may come first: wait for this one.
    const auto echoed = [&] {
        for (const QJsonValue& event : standin->status().value(QStringLiteral("events_in")).toArray()) {
            const QJsonObject e = event.toObject();
            if (e.value(QStringLiteral("type")).toInt() == 5 && e.value(QStringLiteral("x")).toInt() == 16383
                && e.value(QStringLiteral("y")).toInt() == 16383)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(waitUntil(echoed));

    service.stop();
    ASSERT_TRUE(run(QStringLiteral("wait-finished")));
    ASSERT_TRUE(waitForStatus(QStringLiteral("event_disconnected")));
    EXPECT_FALSE(service.isConnected());
    EXPECT_EQ(service.strategy(), nullptr);
    const QJsonObject ended = standin->status();
    EXPECT_EQ(ended.value(QStringLiteral("udp_log")).toArray().last().toArray(),
              (QJsonArray{"SFINISH", service.sessionCode()}));
    const int framesAtEnd = ended.value(QStringLiteral("udp_frames")).toArray().size();
    EXPECT_FALSE(service.pacer().isRunning()) << "no frame is asked for after the end (" << framesAtEnd << " sent)";
}

TEST_F(RemoteSupportSessionTest, WebSocketSessionSendsEachFrameAsOneMessage)
{
    configure(QStringLiteral("websocket"));
    service.start();
    ASSERT_TRUE(waitForStatus(QStringLiteral("video_connected")));
    ASSERT_TRUE(waitForStatus(QStringLiteral("event_connected")));
    ASSERT_TRUE(run(QStringLiteral("wait-ws-frames 4")));
    const QJsonArray frames = standin->status().value(QStringLiteral("ws_frames")).toArray();
    for (const QJsonValue& size : frames)
        EXPECT_GT(size.toInt(), 0) << "every message is a JPEG";

    ASSERT_TRUE(run(QStringLiteral("event {\"type\": 1501}")));
    ASSERT_TRUE(waitForStatus(QStringLiteral("video_receiver_connected")));
    ASSERT_TRUE(run(QStringLiteral("event {\"type\": 1503}")));
    ASSERT_TRUE(waitForStatus(QStringLiteral("video_receiver_disconnected")));

    ASSERT_TRUE(run(QStringLiteral("close video")));
    ASSERT_TRUE(waitForStatus(QStringLiteral("video_disconnected")));
    service.stop();
    ASSERT_TRUE(waitForStatus(QStringLiteral("event_disconnected")));
}

TEST_F(RemoteSupportSessionTest, RefusedOrUnsafeRoomsStartNothing)
{
    struct Case
    {
        const char* name;
        QString command; // set up on the stand-in first, or empty
        QString host;    // the configured server, empty: the stand-in
        int roomsAsked;
    };
    const QString otherHost =
        QStringLiteral(R"(rooms-body {"ws_video": "ws://127.0.0.2:%1/video", "ws_events": "ws://127.0.0.2:%1/events", "code": "1"})")
            .arg(standin->port());
    const QList<Case> cases{
        {"the server refuses the room", QStringLiteral("rooms-status 401"), QString(), 1},
        {"channels on another host", otherHost, QString(), 1},
        {"the token over plain http to another machine", QString(), QStringLiteral("http://192.0.2.10:3000"), 0},
        {"a wrong token", QStringLiteral("token someone-else"), QString(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        statuses.clear();
        ASSERT_TRUE(run(QStringLiteral("clear")));
        ASSERT_TRUE(run(QStringLiteral("rooms-status 200")));
        ASSERT_TRUE(run(QStringLiteral("rooms-body")));
        ASSERT_TRUE(run(QStringLiteral("token ") + Token));
        if (!c.command.isEmpty()) {
            ASSERT_TRUE(run(c.command));
        }
        configure(QStringLiteral("udp"), c.host);
        service.start();
        ASSERT_TRUE(waitForStatus(QStringLiteral("error_start")));
        EXPECT_EQ(statuses.first(), QStringLiteral("start"));
        EXPECT_EQ(statuses.size(), 2) << statuses.join(QLatin1Char(',')).toStdString();
        const QJsonObject status = standin->status();
        EXPECT_EQ(status.value(QStringLiteral("rooms")).toArray().size(), c.roomsAsked);
        EXPECT_EQ(status.value(QStringLiteral("events_open")).toInt(), 0);
        EXPECT_EQ(status.value(QStringLiteral("udp_sender")), QJsonValue(QJsonValue::Null)) << "no registration";
        EXPECT_EQ(service.strategy(), nullptr);
    }
}
