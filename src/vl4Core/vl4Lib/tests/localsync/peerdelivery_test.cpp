// The "sent to peers" marks of the outbox: what a receiver lacks goes to it in
// id order, one batch at a time, again under the same id when it was not
// answered, again after a while when the receiver could not store it, and
// the cloud's own mark is never touched.

#include "appcore/appenv.h"
#include "exceptions/appexception.h"
#include "localsynctestutil.h"
#include "services/syncdb/peerdelivery.h"
#include "services/db/migrations/localsynctablesmigration.h"
#include "services/syncdb/peerdeliveryrepo.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonArray>
#include <QMutex>
#include <QSet>
#include <QThreadPool>

#include <algorithm>
#include <latch>
#include <thread>
#include <vector>

using namespace localsynctest;

namespace {

struct Sent
{
    QString receiver;
    QString batchId;
    QJsonObject data;
};

class PeerDeliveryTest : public ::testing::Test
{
protected:
    PeerDeliveryTest()
    {
        installSchema(store);
        delivery.setRetryInterval(50);
    }

    // `origin`: the device whose data the row hands on (empty: this terminal's own).
    void outboxRow(const QString& table, const QString& uuid, bool sentToCloud = false, const QString& origin = "")
    {
        store.exec("INSERT INTO sync (uuid, entity_uuid, name, body, is_sync, updated_by, updated_at, origin) "
                   "VALUES (?, ?, ?, ?, ?, 7, 100, ?)",
                   {"row-" + uuid, uuid, table, QStringLiteral("{\"uuid\":\"%1\"}").arg(uuid), sentToCloud ? 1 : 0,
                    origin});
    }

    QStringList uuidsOf(const QJsonObject& data, const QString& table) const
    {
        QStringList uuids;
        for (const QJsonValue& record : data.value(table).toArray()) {
            uuids << record.toObject().value("uuid").toString();
            EXPECT_EQ(record.toObject().value("updated_by").toInt(), 7);
        }
        return uuids;
    }

    bool waitForSent(int count) { return waitFor([&] { return sent.size() >= count; }); }

    // The announced form of the outbox row of a record (see outboxRow);
    // `origin`: the device whose data it hands on.
    static Sync announcedRow(const QString& uuid, const QString& origin = QString())
    {
        Sync row;
        row.uuid = "row-" + uuid;
        row.name = "receipt_item";
        row.body = {{"uuid", uuid}};
        row.updated_by = 7;
        row.origin = origin;
        return row;
    }
    qint64 markOf(const QString& receiver) const
    {
        return store.scalar("SELECT last_id FROM local_sync_delivery WHERE receiver = ?", {receiver}).toLongLong();
    }
    int sentTo(const QString& receiver) const
    {
        return int(std::count_if(sent.cbegin(), sent.cend(), [&](const Sent& s) { return s.receiver == receiver; }));
    }

    Edition edition{QStringLiteral("kt")};
    TempStore store;
    bool reachable = true;
    QList<Sent> sent;
    PeerDelivery delivery{[this](const QString& receiver, const QString& batchId, const QJsonObject& data) {
        if (!reachable)
            return false;
        sent << Sent{receiver, batchId, data};
        return true;
    }};
};

} // namespace

TEST_F(PeerDeliveryTest, AReceiverGetsWhatItLacksInOrderAndTheCloudMarkStays)
{
    outboxRow("receipt_item", "cloud-has-it", true); // id 1: the cloud took it
    outboxRow("receipt_item", "a");                  // id 2
    outboxRow("kkt_task", "not-shared");             // id 3: not a synchronised table
    outboxRow("order", "b");                         // id 4
    delivery.setBatchRows(2);

    delivery.receiverUp("kt-P");
    ASSERT_TRUE(waitForSent(1));
    EXPECT_EQ(sent.at(0).receiver, QStringLiteral("kt-P"));
    EXPECT_EQ(uuidsOf(sent.at(0).data, "receipt_item"), QStringList{"a"})
        << "a new receiver starts at the oldest row the cloud has not taken";
    EXPECT_EQ(uuidsOf(sent.at(0).data, "order"), QStringList{"b"});
    EXPECT_FALSE(sent.at(0).data.contains("kkt_task"));

    // Nothing more goes until the batch is answered.
    outboxRow("receipt_item", "c");
    delivery.kick();
    QCoreApplication::processEvents();
    EXPECT_EQ(delivery.awaitingCount(), 1);
    EXPECT_EQ(sent.size(), 1);

    delivery.answered("kt-P", sent.at(0).batchId, true, false);
    ASSERT_TRUE(waitForSent(2));
    EXPECT_EQ(uuidsOf(sent.at(1).data, "receipt_item"), QStringList{"c"});
    delivery.answered("kt-P", sent.at(1).batchId, true, false);
    ASSERT_TRUE(waitFor([&] {
        return store.scalar("SELECT last_id FROM local_sync_delivery WHERE receiver = 'kt-P'").toLongLong() == 5;
    }));

    EXPECT_EQ(store.scalar("SELECT COUNT(*) FROM sync WHERE is_sync = 0").toInt(), 4)
        << "rows a peer acknowledged stay unsent for the cloud";

    // Another receiver seen for the first time after everything was sent to the cloud.
    store.exec("UPDATE sync SET is_sync = 1");
    delivery.receiverUp("kt-NEW");
    outboxRow("receipt_item", "d");
    delivery.kick();
    ASSERT_TRUE(waitFor([&] { return sent.size() >= 4; }));
    for (int i = 2; i < sent.size(); ++i)
        EXPECT_EQ(uuidsOf(sent.at(i).data, "receipt_item"), QStringList{"d"}) << sent.at(i).receiver.toStdString();
}

TEST_F(PeerDeliveryTest, UnansweredBatchesGoAgainUnderTheirIdAndFailuresAreRetried)
{
    outboxRow("receipt_item", "a");
    delivery.receiverUp("host");
    ASSERT_TRUE(waitForSent(1));
    const QString first = sent.at(0).batchId;

    // The link drops before the answer: the same batch, same id, when it is back.
    delivery.receiverDown("host");
    outboxRow("receipt_item", "b");
    delivery.kick();
    delivery.receiverUp("host");
    ASSERT_TRUE(waitForSent(2));
    EXPECT_EQ(sent.at(1).batchId, first);
    EXPECT_EQ(uuidsOf(sent.at(1).data, "receipt_item"), QStringList{"a"});

    // An answer to another batch id changes nothing.
    delivery.answered("host", "some-other-batch", true, false);
    delivery.answered("other", first, true, false);
    EXPECT_EQ(delivery.awaitingCount(), 1);

    // The receiver could not store it: sent again after the retry interval.
    delivery.answered("host", first, false, false);
    ASSERT_TRUE(waitForSent(3));
    EXPECT_EQ(sent.at(2).batchId, first);

    // Refused for good: passed over, the next rows follow.
    delivery.answered("host", first, false, true);
    ASSERT_TRUE(waitForSent(4));
    EXPECT_NE(sent.at(3).batchId, first);
    EXPECT_EQ(uuidsOf(sent.at(3).data, "receipt_item"), QStringList{"b"});

    // A receiver that cannot be sent to keeps its batch for later.
    reachable = false;
    delivery.answered("host", sent.at(3).batchId, true, false);
    outboxRow("receipt_item", "c");
    delivery.kick();
    QCoreApplication::processEvents();
    reachable = true;
    delivery.receiverUp("host");
    ASSERT_TRUE(waitForSent(5));
    EXPECT_EQ(uuidsOf(sent.at(4).data, "receipt_item"), QStringList{"c"});
}

TEST_F(PeerDeliveryTest, AnnouncedRowsGoAtOnceAndTheMarkStopsBeforeARowTheyDidNotCarry)
{
    outboxRow("receipt_item", "a");
    delivery.receiverUp("kt-P");
    ASSERT_TRUE(waitForSent(1));
    delivery.answered("kt-P", sent.at(0).batchId, true, false);
    ASSERT_TRUE(waitFor([&] { return delivery.isCaughtUp("kt-P"); }));

    // A flow's rows, announced: sent from the announcement, the outbox unread.
    Sync announced;
    announced.uuid = "row-b";
    announced.name = "receipt_item";
    announced.body = {{"uuid", "b"}};
    announced.updated_by = 7;
    Sync notShared = announced;
    notShared.uuid = "row-k";
    notShared.name = "kkt_task";
    outboxRow("order", "gap");        // a row written without an announcement
    outboxRow("receipt_item", "b");   // the announced row, after it
    delivery.offer({announced, notShared});
    ASSERT_TRUE(waitForSent(2));
    EXPECT_EQ(uuidsOf(sent.at(1).data, "receipt_item"), QStringList{"b"});
    EXPECT_FALSE(sent.at(1).data.contains("kkt_task"));

    // Answered: the mark stays before the row the batch did not carry, which follows.
    delivery.answered("kt-P", sent.at(1).batchId, true, false);
    ASSERT_TRUE(waitForSent(3));
    EXPECT_EQ(uuidsOf(sent.at(2).data, "order"), QStringList{"gap"});
    delivery.answered("kt-P", sent.at(2).batchId, true, false);
    ASSERT_TRUE(waitFor([&] {
        return store.scalar("SELECT last_id FROM local_sync_delivery WHERE receiver = 'kt-P'").toLongLong() == 3;
    }));
}

// The outbox read that an answer to announced rows is matched against ends
// while the batch is on its way: the answer counts the batch delivered at
// once, from that read, and the mark still stops before the first row the
// batch did not carry (one written without an announcement before it, one
// stored after the batch went out); those rows follow.
TEST_F(PeerDeliveryTest, AnAnswerAfterTheOutboxWasReadCountsTheBatchAtOnceAndOnlyOverWhatItCarried)
{
    QList<qint64> delivered;
    QObject::connect(&delivery, &PeerDelivery::batchDelivered,
                     [&](const QString&, qint64 lastId) { delivered << lastId; });
    outboxRow("receipt_item", "a"); // id 1
    delivery.receiverUp("kt-P");
    ASSERT_TRUE(waitForSent(1));
    delivery.answered("kt-P", sent.at(0).batchId, true, false);
    ASSERT_TRUE(waitFor([&] { return delivery.isCaughtUp("kt-P"); }));
    ASSERT_EQ(delivered, QList<qint64>{1});

    Sync announced;
    announced.uuid = "row-b";
    announced.name = "receipt_item";
    announced.body = {{"uuid", "b"}};
    announced.updated_by = 7;
    outboxRow("order", "gap");      // id 2, written without an announcement
    outboxRow("receipt_item", "b"); // id 3, announced
    delivery.offer({announced});
    ASSERT_TRUE(waitForSent(2));
    // Every read of the pool has ended; then a row is stored, and the answer comes.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
    outboxRow("receipt_item", "late"); // id 4
    delivery.answered("kt-P", sent.at(1).batchId, true, false);
    EXPECT_EQ(delivered, (QList<qint64>{1, 1})) << "counted before the row the batch did not carry, in the answer's turn";
    EXPECT_EQ(delivery.awaitingCount(), 0);

    ASSERT_TRUE(waitForSent(3));
    EXPECT_EQ(uuidsOf(sent.at(2).data, "order"), QStringList{"gap"});
    EXPECT_EQ(uuidsOf(sent.at(2).data, "receipt_item"), (QStringList{"b", "late"}));
    delivery.answered("kt-P", sent.at(2).batchId, true, false);
    ASSERT_TRUE(waitFor([&] {
        return store.scalar("SELECT last_id FROM local_sync_delivery WHERE receiver = 'kt-P'").toLongLong() == 4;
    }));
    EXPECT_EQ(delivered.last(), 4);
}

// A master hands on to the cloud what it takes from another terminal (rows
// whose origin is that terminal): they go to every other receiver, never back
// to the terminal that sent them, whose mark moves over them all the same, so
// that the master's next own row goes to it once, not again with them.
TEST_F(PeerDeliveryTest, RowsHandedOnFromAReceiverNeverGoBackToItAndItsMarkMovesOverThem)
{
    outboxRow("receipt_item", "a"); // id 1
    delivery.receiverUp("kt-P");
    delivery.receiverUp("kt-Q");
    ASSERT_TRUE(waitForSent(2));
    for (const Sent& batch : std::as_const(sent))
        delivery.answered(batch.receiver, batch.batchId, true, false);
    ASSERT_TRUE(waitFor([&] { return delivery.isCaughtUp("kt-P") && delivery.isCaughtUp("kt-Q"); }));

    // kt-P's change, handed on (id 2), offered after the debounce.
    outboxRow("receipt_item", "from-p", false, "kt-P");
    delivery.offer({announcedRow("from-p", "kt-P")});
    ASSERT_TRUE(waitForSent(3));
    EXPECT_EQ(sent.last().receiver, QStringLiteral("kt-Q"));
    EXPECT_EQ(uuidsOf(sent.last().data, "receipt_item"), QStringList{"from-p"});
    delivery.answered("kt-Q", sent.last().batchId, true, false);
    ASSERT_TRUE(waitFor([&] { return markOf("kt-P") == 2 && markOf("kt-Q") == 2; }))
        << "kt-P holds what it sent: its mark moves over it without a batch";
    EXPECT_EQ(sentTo("kt-P"), 1);

    // The master's own change (id 3) goes to kt-P once, and the mark moves on.
    outboxRow("receipt_item", "own");
    delivery.offer({announcedRow("own")});
    ASSERT_TRUE(waitFor([&] { return sentTo("kt-P") == 2 && sentTo("kt-Q") == 3; }));
    for (const Sent& batch : sent.mid(sent.size() - 2)) {
        EXPECT_EQ(uuidsOf(batch.data, "receipt_item"), QStringList{"own"}) << batch.receiver.toStdString();
        delivery.answered(batch.receiver, batch.batchId, true, false);
    }
    ASSERT_TRUE(waitFor([&] { return markOf("kt-P") == 3 && markOf("kt-Q") == 3; }));

    // Read from the outbox before it was announced (kt-P away when it came):
    // passed over for it as well.
    delivery.receiverDown("kt-P");
    outboxRow("receipt_item", "from-p-2", false, "kt-P"); // id 4
    outboxRow("receipt_item", "own-2");                   // id 5
    delivery.receiverUp("kt-P");
    ASSERT_TRUE(waitFor([&] { return sentTo("kt-P") == 3; }));
    EXPECT_EQ(uuidsOf(sent.last().data, "receipt_item"), QStringList{"own-2"});
    delivery.answered("kt-P", sent.last().batchId, true, false);
    ASSERT_TRUE(waitFor([&] { return markOf("kt-P") == 5; }));
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(sentTo("kt-P"), 3) << "nothing more went to kt-P";

    // After a restart, nothing announced: kt-P tells it holds up to id 1.
    QList<Sent> afterRestart;
    PeerDelivery restarted([&](const QString& receiver, const QString& batchId, const QJsonObject& data) {
        afterRestart << Sent{receiver, batchId, data};
        return true;
    });
    restarted.receiverAt("kt-P", 1);
    ASSERT_TRUE(waitFor([&] { return !afterRestart.isEmpty(); }));
    EXPECT_EQ(uuidsOf(afterRestart.first().data, "receipt_item"), (QStringList{"own", "own-2"}))
        << "kt-P's own rows stay with it";
}

// An announced row is offered after the debounce; meanwhile an answer may
// have moved the mark and a read of the outbox sent the row already. The
// offer then leaves it out: the receiver holds it.
TEST_F(PeerDeliveryTest, AnAnnouncedRowThatAReadSentAlreadyIsNotOfferedAgain)
{
    outboxRow("receipt_item", "a"); // id 1
    delivery.receiverUp("kt-P");
    ASSERT_TRUE(waitForSent(1));
    outboxRow("receipt_item", "b"); // id 2, announced; its offer waits for the debounce
    delivery.answered("kt-P", sent.at(0).batchId, true, false);
    ASSERT_TRUE(waitForSent(2));
    EXPECT_EQ(uuidsOf(sent.at(1).data, "receipt_item"), QStringList{"b"}) << "read after the mark moved";
    delivery.answered("kt-P", sent.at(1).batchId, true, false);
    ASSERT_TRUE(waitFor([&] { return delivery.isCaughtUp("kt-P") && markOf("kt-P") == 2; }));

    delivery.offer({announcedRow("b")});
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(sent.size(), 2) << "b went to kt-P again";

    // A row offered after that goes as ever.
    outboxRow("receipt_item", "c");
    delivery.offer({announcedRow("c")});
    ASSERT_TRUE(waitForSent(3));
    EXPECT_EQ(uuidsOf(sent.at(2).data, "receipt_item"), QStringList{"c"});
}

// A kitchen terminal's flows write rows all the time: new rows are announced
// while the answer to the batch before them is still being matched against
// the outbox. The answered batch is not sent again then, and the new rows
// follow once the mark has moved; delivery never stops for good.
TEST_F(PeerDeliveryTest, RowsAnnouncedWhileAnAnswerIsMatchedFollowItAndTheAnsweredBatchIsNotSentAgain)
{
    outboxRow("receipt_item", "a");
    delivery.receiverUp("kt-P");
    ASSERT_TRUE(waitForSent(1));
    delivery.answered("kt-P", sent.at(0).batchId, true, false);
    ASSERT_TRUE(waitFor([&] { return delivery.isCaughtUp("kt-P"); }));

    const auto announce = [&](const QString& uuid) {
        outboxRow("receipt_item", uuid);
        Sync row;
        row.uuid = "row-" + uuid;
        row.name = "receipt_item";
        row.body = {{"uuid", uuid}};
        row.updated_by = 7;
        delivery.offer({row});
    };
    announce("b");
    ASSERT_TRUE(waitForSent(2));
    // The answer comes; before the outbox has been read for it, the next flow's rows.
    delivery.answered("kt-P", sent.at(1).batchId, true, false);
    announce("c");
    announce("d");
    // They follow in one batch, or in two where the outbox was read between
    // the two rows' writes: each batch is answered as a receiver answers it.
    QSet<QString> answeredAgain;
    ASSERT_TRUE(waitFor(
        [&] {
            if (sent.size() < 3)
                return false;
            if (uuidsOf(sent.last().data, "receipt_item").contains("d"))
                return true;
            if (delivery.awaitingCount() > 0 && !answeredAgain.contains(sent.last().batchId)) {
                answeredAgain << sent.last().batchId;
                delivery.answered("kt-P", sent.last().batchId, true, false);
            }
            return false;
        },
        10000))
        << "the rows after the answered batch never went";
    for (int i = 2; i < sent.size(); ++i)
        EXPECT_NE(sent.at(i).batchId, sent.at(1).batchId) << "the answered batch went again";
    delivery.answered("kt-P", sent.last().batchId, true, false);
    ASSERT_TRUE(waitFor([&] {
        return store.scalar("SELECT last_id FROM local_sync_delivery WHERE receiver = 'kt-P'").toLongLong() == 4;
    }));
    EXPECT_EQ(delivery.awaitingCount(), 0);
}

// One change goes to every receiver at once, and what each answer moves the
// mark over is read while the batches are on their way. Rows stored after the
// batches went out are not taken for carried: each mark stops before them and
// they follow, also to a receiver that went away and came back in between
// (its batch goes again under its id).
TEST_F(PeerDeliveryTest, AnnouncedRowsToSeveralReceiversMoveEachMarkOverWhatTheyCarriedOnly)
{
    const auto lastId = [&](const char* receiver) {
        return store.scalar(QStringLiteral("SELECT last_id FROM local_sync_delivery WHERE receiver = '%1'")
                                .arg(QLatin1String(receiver)))
            .toLongLong();
    };
    const auto sentTo = [&](const QString& receiver, const QString& uuid) -> const Sent* {
        for (const Sent& batch : std::as_const(sent)) {
            if (batch.receiver == receiver && uuidsOf(batch.data, "receipt_item").contains(uuid))
                return &batch;
        }
        return nullptr;
    };
    outboxRow("receipt_item", "a"); // id 1
    delivery.receiverUp("kt-P1");
    delivery.receiverUp("kt-P2");
    ASSERT_TRUE(waitForSent(2));
    for (const Sent& batch : QList<Sent>(sent))
        delivery.answered(batch.receiver, batch.batchId, true, false);
    ASSERT_TRUE(waitFor([&] { return delivery.isCaughtUp("kt-P1") && delivery.isCaughtUp("kt-P2"); }));

    outboxRow("receipt_item", "b"); // id 2, announced
    Sync row;
    row.uuid = "row-b";
    row.name = "receipt_item";
    row.body = {{"uuid", "b"}};
    row.updated_by = 7;
    delivery.offer({row});
    ASSERT_TRUE(waitForSent(4));
    const Sent toP1 = *sentTo("kt-P1", "b");
    const Sent toP2 = *sentTo("kt-P2", "b");
    outboxRow("receipt_item", "c"); // id 3, stored once the batches were out

    delivery.answered("kt-P1", toP1.batchId, true, false);
    ASSERT_TRUE(waitFor([&] { return sentTo("kt-P1", "c") != nullptr; })) << "the row stored meanwhile never went";
    EXPECT_EQ(uuidsOf(sentTo("kt-P1", "c")->data, "receipt_item"), QStringList{"c"});
    ASSERT_TRUE(waitFor([&] { return lastId("kt-P1") == 2; }));

    // The second receiver goes away before its answer and comes back.
    const qsizetype before = sent.size();
    delivery.receiverDown("kt-P2");
    delivery.receiverUp("kt-P2");
    ASSERT_TRUE(waitForSent(int(before) + 1));
    EXPECT_EQ(sent.last().batchId, toP2.batchId);
    delivery.answered("kt-P2", toP2.batchId, true, false);
    ASSERT_TRUE(waitFor([&] { return sentTo("kt-P2", "c") != nullptr; })) << "the row stored meanwhile never went";
    EXPECT_EQ(uuidsOf(sentTo("kt-P2", "c")->data, "receipt_item"), QStringList{"c"});
    ASSERT_TRUE(waitFor([&] { return lastId("kt-P2") == 2; }));

    delivery.answered("kt-P1", sentTo("kt-P1", "c")->batchId, true, false);
    delivery.answered("kt-P2", sentTo("kt-P2", "c")->batchId, true, false);
    ASSERT_TRUE(waitFor([&] { return lastId("kt-P1") == 3 && lastId("kt-P2") == 3; }));
    EXPECT_EQ(delivery.awaitingCount(), 0);
}

TEST(PeerDeliveryData, RowsBecomeRecordsByTableWithTheirAuthor)
{
    Sync first;
    first.name = "receipt_item";
    first.body = {{"uuid", "a"}, {"status", "ready"}};
    first.updated_by = 7;
    // A row of a record's change carries its body as the stored text.
    Sync second = first;
    second.body = {};
    second.bodyText = R"({"status":"preparing","uuid":"b"})";
    second.updated_by = 9;
    Sync third;
    third.name = "order";
    third.body = {{"uuid", "o"}};
    const QJsonObject data = PeerDelivery::dataOf({first, third, second});
    EXPECT_EQ(data.keys(), (QStringList{"order", "receipt_item"}));
    const QJsonArray items = data.value("receipt_item").toArray();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0).toObject(), (QJsonObject{{"uuid", "a"}, {"status", "ready"}, {"updated_by", 7}}));
    EXPECT_EQ(items.at(1).toObject(), (QJsonObject{{"uuid", "b"}, {"status", "preparing"}, {"updated_by", 9}}));
}

// Marks of receivers not seen for long are removed; reading or moving a mark
// counts as seeing its receiver; the marks of a store of an earlier version
// count as seen when the table is brought up to date.
// The first time the terminal meets its peers, every receiver's mark is read
// at once, each on a pool thread of its own, from a store whose table the
// upgrade brought to its shape (it lacked seen_at): none of them fails.
TEST_F(PeerDeliveryTest, TheFirstMarksReadAtOnceOnAStoreOfBeforeAllSucceed)
{
    constexpr int Rounds = 20;
    constexpr int Receivers = 8;
    int failed = 0;
    QString firstError;
    for (int round = 0; round < Rounds; ++round) {
        store.exec("DROP TABLE local_sync_delivery");
        store.exec("CREATE TABLE local_sync_delivery (receiver TEXT PRIMARY KEY, last_id INTEGER NOT NULL)");
        ASSERT_TRUE(LocalSyncTablesMigration().up(store.db()));
        std::latch start(Receivers);
        std::vector<std::thread> threads;
        QMutex lock;
        for (int n = 0; n < Receivers; ++n) {
            threads.emplace_back([&, n] {
                start.arrive_and_wait();
                try {
                    PeerDeliveryRepo::mark(QStringLiteral("kt-%1").arg(n));
                } catch (const AppException& error) {
                    QMutexLocker locked(&lock);
                    if (failed++ == 0)
                        firstError = error.message() + QLatin1Char(' ') + error.description();
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        if (failed)
            break;
        EXPECT_EQ(store.scalar("SELECT COUNT(*) FROM local_sync_delivery").toInt(), Receivers) << "round " << round;
    }
    EXPECT_EQ(failed, 0) << firstError.toStdString();
}

TEST_F(PeerDeliveryTest, MarksOfReceiversNotSeenForLongAreForgotten)
{
    const qint64 longAgo = QDateTime::currentSecsSinceEpoch() - 40 * 86400;
    // The table as the store's migration makes it, before its seen_at column.
    store.exec("DROP TABLE local_sync_delivery");
    store.exec("CREATE TABLE local_sync_delivery (receiver TEXT PRIMARY KEY, last_id INTEGER NOT NULL)");
    store.exec("INSERT INTO local_sync_delivery (receiver, last_id) VALUES ('kt-from-before', 4)");
    ASSERT_TRUE(LocalSyncTablesMigration().up(store.db()));
    PeerDeliveryRepo::advance(QStringLiteral("kt-recent"), 5);
    PeerDeliveryRepo::advance(QStringLiteral("kt-gone"), 3);
    PeerDeliveryRepo::advance(QStringLiteral("kt-back"), 2);
    store.exec("UPDATE local_sync_delivery SET seen_at = ? WHERE receiver IN ('kt-gone', 'kt-back')", {longAgo});
    EXPECT_EQ(PeerDeliveryRepo::mark(QStringLiteral("kt-back")), 2) << "seen again";

    delivery.setMarkLifetime(30);
    ASSERT_TRUE(waitFor([&] { return store.scalar("SELECT COUNT(*) FROM local_sync_delivery").toInt() == 3; }));
    EXPECT_EQ(store.scalar("SELECT group_concat(receiver, ',') FROM (SELECT receiver FROM local_sync_delivery "
                           "ORDER BY receiver)").toString(),
              QStringLiteral("kt-back,kt-from-before,kt-recent"));
    EXPECT_EQ(PeerDeliveryRepo::mark(QStringLiteral("kt-recent")), 5);
    EXPECT_EQ(PeerDeliveryRepo::forgetUnseen(30), 0);
}

// A batch nobody answers (lost on the way without the link going) goes again
// under its id after the resend interval; what the receiver says it holds
// sets its mark, back as well: rows an answer under its id passed over go
// again, and a position beyond the outbox (another store's) starts it anew.
TEST_F(PeerDeliveryTest, AnUnansweredBatchGoesAgainAndTheReceiversOwnPositionSetsItsMark)
{
    outboxRow("receipt_item", "a"); // id 1
    outboxRow("receipt_item", "b"); // id 2
    delivery.setResendInterval(50);
    delivery.receiverUp("kt-P");
    ASSERT_TRUE(waitForSent(2)) << "sent again without an answer";
    EXPECT_EQ(sent.at(1).batchId, sent.at(0).batchId);
    EXPECT_EQ(delivery.span("kt-P").after, 0);
    EXPECT_EQ(delivery.span("kt-P").lastId, 2);

    // Someone answers under the receiver's id: the mark moves over both rows.
    delivery.answered("kt-P", sent.at(0).batchId, true, false);
    ASSERT_TRUE(waitFor([&] {
        return store.scalar("SELECT last_id FROM local_sync_delivery WHERE receiver = 'kt-P'").toLongLong() == 2;
    }));
    EXPECT_TRUE(waitFor([&] { return delivery.isCaughtUp("kt-P"); }));

    // The real receiver holds row 1 only: row 2 goes again.
    const qsizetype before = sent.size();
    delivery.receiverAt("kt-P", 1);
    ASSERT_TRUE(waitForSent(int(before) + 1));
    EXPECT_EQ(uuidsOf(sent.at(before).data, "receipt_item"), QStringList{"b"});
    EXPECT_EQ(delivery.span("kt-P").after, 1);
    EXPECT_EQ(store.scalar("SELECT last_id FROM local_sync_delivery WHERE receiver = 'kt-P'").toLongLong(), 1);
    delivery.answered("kt-P", sent.at(before).batchId, true, false);
    ASSERT_TRUE(waitFor([&] { return delivery.isCaughtUp("kt-P"); }));

    // The link comes back with a batch on its way, and the receiver tells
    // the mark as its position: the batch goes again under its id, the
    // rows in no other batch.
    outboxRow("receipt_item", "c"); // id 3
    delivery.kick();
    const qsizetype onItsWay = sent.size();
    ASSERT_TRUE(waitForSent(int(onItsWay) + 1));
    const QString batch = sent.at(onItsWay).batchId;
    delivery.setResendInterval(0);
    delivery.receiverDown("kt-P");
    delivery.receiverUp("kt-P");
    delivery.receiverAt("kt-P", 2);
    ASSERT_TRUE(waitForSent(int(onItsWay) + 3));
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
    QCoreApplication::processEvents();
    for (qsizetype i = onItsWay; i < sent.size(); ++i) {
        EXPECT_EQ(sent.at(i).batchId, batch);
        EXPECT_EQ(uuidsOf(sent.at(i).data, "receipt_item"), QStringList{"c"});
    }
    delivery.answered("kt-P", batch, true, false);
    ASSERT_TRUE(waitFor([&] { return delivery.isCaughtUp("kt-P") && markOf("kt-P") == 3; }));

    // A position of another outbox: the receiver starts as one never seen.
    const qsizetype again = sent.size();
    delivery.receiverAt("kt-P", 99);
    ASSERT_TRUE(waitForSent(int(again) + 1));
    EXPECT_EQ(uuidsOf(sent.at(again).data, "receipt_item"), (QStringList{"a", "b", "c"}));
}

// A receiver that holds nothing known is sent the whole outbox, also when new
// rows or its link coming up stir the delivery before its told position is
// stored: nothing goes from the mark it had.
TEST_F(PeerDeliveryTest, AReceiverThatHoldsNothingGetsTheWholeOutboxWhateverStirsMeanwhile)
{
    outboxRow("receipt_item", "a"); // id 1
    outboxRow("receipt_item", "b"); // id 2
    const QList<std::pair<QString, std::function<void(const QString&)>>> stirs{
        {"kt-kicked", [&](const QString&) { delivery.kick(); }},
        {"kt-up-again", [&](const QString& receiver) { delivery.receiverUp(receiver); }},
    };
    for (const auto& [receiver, stir] : stirs) {
        SCOPED_TRACE(receiver.toStdString());
        // Another device answered everything under the receiver's id.
        qsizetype before = sent.size();
        delivery.receiverUp(receiver);
        ASSERT_TRUE(waitForSent(int(before) + 1));
        delivery.answered(receiver, sent.at(before).batchId, true, false);
        ASSERT_TRUE(waitFor([&] { return delivery.isCaughtUp(receiver); }));

        before = sent.size();
        delivery.receiverHoldsNothing(receiver);
        stir(receiver);
        ASSERT_TRUE(waitForSent(int(before) + 1));
        EXPECT_EQ(uuidsOf(sent.at(before).data, "receipt_item"), (QStringList{"a", "b"}));
        EXPECT_EQ(delivery.span(receiver).after, 0);
        delivery.answered(receiver, sent.at(before).batchId, true, false);
        EXPECT_TRUE(waitFor([&] { return delivery.isCaughtUp(receiver); }));
        EXPECT_EQ(sent.size(), before + 1);
    }
}
