// Two changes of different fields of one row that cross (a kitchen status on
// terminal A, a comment on terminal B a little later, before either has the
// other's), taken into a real store through the receiver, as each terminal
// sees them: both hold on both; what the older change brings is sent again
// once, as the change of now, for the peers and the cloud that keep the
// row-level rule; and the terminal that holds it already sends nothing more.

#include "appcore/appenv.h"
#include "localsynctestutil.h"
#include "repos/logicservice.h"
#include "services/syncdb/syncdatareceiver.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonArray>

using namespace localsynctest;

namespace {

class FieldMergeTest : public ::testing::Test
{
protected:
    FieldMergeTest()
    {
        installSchema(store);
        store.exec("INSERT INTO receipt_item (uuid, receipt_uuid, status, in_work, updated_at) "
                   "VALUES ('item-1', 'r-1', 'pending', 1, 100)");
    }

    static QJsonObject itemBatch(const QJsonObject& fields, qint64 updatedAt)
    {
        QJsonObject row = fields;
        row.insert("uuid", "item-1");
        row.insert("updated_at", updatedAt);
        row.insert("updated_by", 7);
        return {{"receipt_item", QJsonArray{row}}};
    }

    // This terminal's own change of one field, as a flow writes it.
    void ownChange(SyncDataReceiver& receiver, const char* field, const char* value, qint64 updatedAt)
    {
        store.exec(QStringLiteral("UPDATE receipt_item SET `%1` = ?, updated_at = ? WHERE uuid = 'item-1'").arg(field),
                   {value, updatedAt});
        Sync row;
        row.uuid = QStringLiteral("own-%1").arg(updatedAt);
        row.name = QStringLiteral("receipt_item");
        row.entity_uuid = QStringLiteral("item-1");
        row.body = itemBatch({{field, value}}, updatedAt).value("receipt_item").toArray().first().toObject();
        row.body.remove("updated_by");
        // Told right before the flow's commit, as the outbox does.
        env.syncModel.committing({row});
        Q_UNUSED(receiver);
    }

    SyncDataReceiver::Outcome receive(SyncDataReceiver& receiver, const QJsonObject& batch, const char* from)
    {
        const QFuture<SyncDataReceiver::Outcome> outcome =
            receiver.receive(QStringLiteral("m-%1").arg(++batches), batch, QString::fromLatin1(from));
        EXPECT_TRUE(waitForFuture(outcome));
        return outcome.isFinished() ? outcome.result() : SyncDataReceiver::Outcome{};
    }

    QString item() const
    {
        return store.scalar("SELECT status || '|' || IFNULL(comment, '') FROM receipt_item WHERE uuid = 'item-1'")
            .toString();
    }
    qint64 itemTime() const { return store.scalar("SELECT updated_at FROM receipt_item WHERE uuid = 'item-1'").toLongLong(); }
    // The change sets this store sends, its own ones from the flows left aside.
    QList<QJsonObject> sentAgain() const
    {
        QList<QJsonObject> rows;
        for (const QString& body : TempStore::column(store.db(), "SELECT body FROM sync WHERE entity_uuid = 'item-1' "
                                                                 "ORDER BY id"))
            rows << QJsonDocument::fromJson(body.toUtf8()).object();
        return rows;
    }

    Edition edition{QStringLiteral("kt")};
    TempStore store;
    AppEnv env;
    LogicService logic{&env};
    int batches = 0;
};

} // namespace

TEST_F(FieldMergeTest, TheOlderChangeComingToTheNewerRowIsTakenAndSentAgainOnce)
{
    // Terminal B: its comment at 210; A's status at 200 comes after it.
    SyncDataReceiver receiver(&env, &logic);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    ownChange(receiver, "comment", "extra hot", 210);
    const SyncDataReceiver::Outcome outcome = receive(receiver, itemBatch({{"status", "ready"}}, 200), "kt-a");
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.applied, 1);
    EXPECT_EQ(item(), QStringLiteral("ready|extra hot"));
    EXPECT_GE(itemTime(), now) << "newer than the row was, for those who keep the row-level rule";
    const QList<QJsonObject> again = sentAgain();
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(again.first().value("status").toString(), QStringLiteral("ready"));
    EXPECT_FALSE(again.first().contains("comment")) << "only what was taken goes again";
    EXPECT_EQ(again.first().value("updated_at").toInteger(), itemTime());

    // The same change again (a relay, a resend): nothing more.
    EXPECT_EQ(receive(receiver, itemBatch({{"status", "ready"}}, 200), "kt-master").applied, 0);
    EXPECT_EQ(sentAgain().size(), 1);
}

TEST_F(FieldMergeTest, TheNewerChangeComingToTheOlderRowIsTakenAndWhatIsSentAgainChangesNothingMore)
{
    // Terminal A: its status at 200; B's comment at 210, then what B sent
    // again of A's status (as the previous test's terminal does).
    SyncDataReceiver receiver(&env, &logic);
    ownChange(receiver, "status", "ready", 200);
    EXPECT_EQ(receive(receiver, itemBatch({{"comment", "extra hot"}}, 210), "kt-b").applied, 1);
    EXPECT_EQ(item(), QStringLiteral("ready|extra hot"));
    EXPECT_EQ(itemTime(), 210);
    EXPECT_TRUE(sentAgain().isEmpty());

    // The value is held already: only the row's time moves to that of B's
    // row, so that the two rows end alike.
    const qint64 resentAt = QDateTime::currentSecsSinceEpoch();
    EXPECT_EQ(receive(receiver, itemBatch({{"status", "ready"}}, resentAt), "kt-b").applied, 1);
    EXPECT_EQ(item(), QStringLiteral("ready|extra hot"));
    EXPECT_EQ(itemTime(), resentAt) << "the time of B's row";
    EXPECT_TRUE(sentAgain().isEmpty()) << "nothing goes back and forth";
    EXPECT_EQ(receive(receiver, itemBatch({{"status", "ready"}}, resentAt), "kt-b").applied, 0)
        << "the same change set again changes nothing";

    // Its later own change still goes out, and is not undone by the older ones.
    ownChange(receiver, "comment", "no onions", resentAt + 1);
    EXPECT_EQ(receive(receiver, itemBatch({{"comment", "extra hot"}}, 210), "kt-master").applied, 0);
    EXPECT_EQ(item(), QStringLiteral("ready|no onions"));
}

TEST_F(FieldMergeTest, TheFieldVersionsOutliveTheReceiver)
{
    // A restart between the own change and the other terminal's older one.
    {
        SyncDataReceiver receiver(&env, &logic);
        ownChange(receiver, "comment", "extra hot", 210);
    }
    SyncDataReceiver receiver(&env, &logic);
    EXPECT_EQ(receive(receiver, itemBatch({{"status", "ready"}, {"comment", "no onions"}}, 200), "kt-a").applied, 1);
    EXPECT_EQ(item(), QStringLiteral("ready|extra hot")) << "the newer comment holds, the status is taken";
}
