/*
 * Checks how requests to run a flow over a link are paired with their answers. Sending returns a
 * request id, and the callback waits under that id until a matching response arrives or the
 * timeout ends the wait. A link that is down, or an empty id from sending, is answered at once
 * with fixed refusal texts and leaves nothing pending. The link is a fake driven by hand, so
 * answers can come late, twice or out of order.
 */
#include "appcore/remotedispatcher.h"
#include "appcoretestutils.h"
#include "logcapture.h"
#include "services/syncdb/ilocalsyncdbservice.h"

#include <gtest/gtest.h>

#include <QJsonObject>

namespace {

// A waiter link under the test's control.
class FakeLink : public ILocalSyncDbService
{
public:
    bool connected = true;
    bool canSend = true;
    QStringList sent;

    bool isConnect() override { return connected; }
    QString sendRunFlow(const QString& flowName, const QJsonObject&) override
    {
        // An empty id is the sign that nothing was sent; the name is not recorded either, so sent
        // lists real sends alone.
        if (!canSend)
            return {};
        sent << flowName;
        // Numbered after the append, so the first request is req-1 and tests can name ids in
        // advance.
        return QStringLiteral("req-%1").arg(sent.size());
    }
    void answer(const QString& requestId, const QString& message = {}, const QString& description = {})
    {
        QJsonObject response{{QStringLiteral("type"), QStringLiteral("response")},
                             {QStringLiteral("cmd"), QStringLiteral("runFlow")},
                             {QStringLiteral("request_id"), requestId}};
        // The error keys are added just when there is a text, so a successful response has none of
        // them.
        if (!message.isEmpty())
            response.insert(QStringLiteral("error_message"), message);
        if (!description.isEmpty())
            response.insert(QStringLiteral("error_description"), description);
        emit flowResult(response);
    }
    void run() override {}
    void stop() override {}
};

struct Answers
{
    QList<QStringList> calls;
    RemoteDispatcher::Answer answer()
    {
        // Stores one message and description pair per call, which makes a repeated callback show
        // up as an extra entry. The lambda points at this object, so it must stay in place while a
        // request is pending.
        return [this](const QString& message, const QString& description) { calls << QStringList{message, description}; };
    }
};

// The same pair serves for a link that is down, a failed send and a timeout, so the callback
// cannot tell these apart.
const QStringList unavailable{QStringLiteral("Сервер не доступен"), QStringLiteral("Попробуйте в другой раз")};

} // namespace

TEST(RemoteDispatcher, LinkDownOrNothingSentAnswersAtOnce)
{
    FakeLink link;
    RemoteDispatcher dispatcher(&link);
    LogCapture log;
    Answers answers;

    link.connected = false;
    dispatcher.remoteDispatch(QStringLiteral("create_order"), {}, answers.answer());
    link.connected = true;
    link.canSend = false; // demo mode without a client
    dispatcher.remoteDispatch(QStringLiteral("create_order"), {}, answers.answer());
    dispatcher.remoteDispatch(QStringLiteral("create_order"), {}, {}); // no callback: nothing to call

    // Three dispatches but two answers, as the third gave no callback. The log still gets three
    // lines, with the same text for both causes.
    EXPECT_EQ(answers.calls, (QList<QStringList>{unavailable, unavailable}));
    EXPECT_TRUE(link.sent.isEmpty());
    EXPECT_EQ(dispatcher.pendingCount(), 0);
    EXPECT_EQ(log.matching(QStringLiteral("[FLOW][REMOTE] name=\"create_order\" status=error msg=disconnected")).size(), 3);
    EXPECT_EQ(log.lines().value(0).function, QStringLiteral("remoteDispatch"));
}

TEST(RemoteDispatcher, AnswersGoToTheRequestTheyBelongTo)
{
    FakeLink link;
    RemoteDispatcher dispatcher(&link);
    LogCapture log;
    Answers first;
    Answers second;

    dispatcher.remoteDispatch(QStringLiteral("create_order"), {{QStringLiteral("table"), 4}}, first.answer());
    dispatcher.remoteDispatch(QStringLiteral("receipt_item_status"), {}, second.answer());
    EXPECT_EQ(link.sent, (QStringList{QStringLiteral("create_order"), QStringLiteral("receipt_item_status")}));
    EXPECT_EQ(dispatcher.pendingCount(), 2);
    // The arguments appear in Qt's debug form of QJsonObject, not as plain JSON text.
    EXPECT_TRUE(log.contains(QStringLiteral("[FLOW][REMOTE] name=\"create_order\" status=run args=QJsonObject({\"table\":4})")));

    // The second request is answered first, which shows that matching goes by id and not by the
    // order of sending.
    link.answer(QStringLiteral("req-2"), QStringLiteral("Нет смены"), QStringLiteral("Откройте смену"));
    EXPECT_TRUE(first.calls.isEmpty());
    EXPECT_EQ(second.calls, (QList<QStringList>{{QStringLiteral("Нет смены"), QStringLiteral("Откройте смену")}}));

    link.answer(QStringLiteral("unknown"));
    // The first answer removed req-2 from the waiting requests, so a repeat is ignored in the same
    // way as an id that was not issued.
    link.answer(QStringLiteral("req-2")); // a second answer to an answered request
    EXPECT_TRUE(first.calls.isEmpty());
    EXPECT_EQ(second.calls.size(), 1);

    link.answer(QStringLiteral("req-1"));
    // Success reaches the callback as two empty texts, so a caller tests the message for
    // emptiness.
    EXPECT_EQ(first.calls, (QList<QStringList>{{QString(), QString()}}));
    EXPECT_EQ(dispatcher.pendingCount(), 0);
}

TEST(RemoteDispatcher, UnansweredRequestTimesOutWithTheRefusalTexts)
{
    FakeLink link;
    RemoteDispatcher dispatcher(&link);
    EXPECT_EQ(dispatcher.timeout(), RemoteDispatcher::DefaultTimeoutMs);
    dispatcher.setTimeout(20);
    LogCapture log;
    Answers answers;

    dispatcher.remoteDispatch(QStringLiteral("open_shift"), {}, answers.answer());
    // The limit of 2000 ms is far above the 20 ms timeout, so a slow machine does not fail the
    // test.
    ASSERT_TRUE(waitUntil([&] { return !answers.calls.isEmpty(); }, 2000));
    EXPECT_EQ(answers.calls, QList<QStringList>{unavailable});
    // The timeout takes the request out of the waiting ones before any late response, which is
    // what keeps the callback from running again below.
    EXPECT_EQ(dispatcher.pendingCount(), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("status=error msg=timeout request_id=\"req-1\"")));

    // A late answer finds nobody waiting and calls nothing twice.
    link.answer(QStringLiteral("req-1"));
    EXPECT_EQ(answers.calls.size(), 1);
}
