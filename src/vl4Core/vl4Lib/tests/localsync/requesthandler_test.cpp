// What a terminal takes from another device: changes only for synchronised
// tables, each batch and each record once, a failure reported as one; flows
// answered to the asker under its request id, never run twice; snapshots
// without secrets.

#include "appcore/appenv.h"
#include "appcore/appservices.h"
#include "appcore/flowdispatcher.h"
#include "entities/receiptitem.h"
#include "exceptions/textexception.h"
#include "flows/flowtransaction.h"
#include "localsynctestutil.h"
#include "repos/logicservice.h"
#include "repos/readerquery.h"
#include "services/syncdb/lanidentity.h"
#include "services/syncdb/syncdatareceiver.h"
#include "services/syncdb/websocket/localsyncwsmessage.h"
#include "services/syncdb/websocket/websocketiohandler.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

using namespace localsynctest;

namespace {

QJsonObject itemChange(const QString& uuid, const QString& status, qint64 updatedAt)
{
    return {{"uuid", uuid}, {"status", status}, {"updated_at", updatedAt}, {"updated_by", 7}};
}

class ReceiverTest : public ::testing::Test
{
protected:
    ReceiverTest()
    {
        installSchema(store);
        store.exec("INSERT INTO receipt_item (uuid, receipt_uuid, status, in_work, updated_at) "
                   "VALUES ('item-1', 'r-1', 'pending', 1, 100)");
        store.exec("INSERT INTO config (key, value) VALUES ('terminal', '{}')");
    }

    SyncDataReceiver::Outcome receive(SyncDataReceiver& receiver, const QString& id, const QJsonValue& data,
                                      const QString& from = QString())
    {
        const QFuture<SyncDataReceiver::Outcome> outcome = receiver.receive(id, data, from);
        EXPECT_TRUE(waitForFuture(outcome));
        return outcome.isFinished() ? outcome.result() : SyncDataReceiver::Outcome{};
    }

    // This terminal's own change, as its outbox rows are written (the store
    // holds it already): its field versions are noted.
    void noteOwn(SyncDataReceiver& receiver, const QJsonObject& batch)
    {
        QList<Sync> rows;
        for (auto it = batch.constBegin(); it != batch.constEnd(); ++it) {
            for (const QJsonValue& record : it.value().toArray()) {
                Sync row;
                row.uuid = QStringLiteral("own-%1").arg(++ownRows);
                row.name = it.key();
                row.entity_uuid = record.toObject().value("uuid").toString();
                row.body = record.toObject();
                rows << row;
            }
        }
        receiver.updater().noteOwn(rows);
    }

    QString itemStatus() const { return store.scalar("SELECT status FROM receipt_item WHERE uuid = 'item-1'").toString(); }

    Edition edition{QStringLiteral("kt")};
    TempStore store;
    AppEnv env;
    LogicService logic{&env};
    int ownRows = 0;
};

} // namespace

TEST_F(ReceiverTest, OnlySynchronisedTablesAreTakenAndAMalformedBatchChangesNothing)
{
    SyncDataReceiver receiver(&env, &logic);
    const QJsonArray oneItem{itemChange("item-1", "ready", 200)};
    const QList<QPair<const char*, QJsonValue>> refused{
        {"config", QJsonObject{{"config", QJsonArray{QJsonObject{{"key", "terminal"}, {"value", "x"}}}}}},
        {"migrations", QJsonObject{{"migrations", QJsonArray{QJsonObject{{"id", 1}}}}}},
        {"sync", QJsonObject{{"sync", QJsonArray{QJsonObject{{"id", 1}}}}}},
        {"http_sync", QJsonObject{{"http_sync", QJsonArray{QJsonObject{{"id", 1}}}}}},
        {"a table beside an allowed one", QJsonObject{{"receipt_item", oneItem}, {"menu", QJsonArray{QJsonObject{}}}}},
        {"data not an object", QJsonArray{1, 2}},
        {"records not an array", QJsonObject{{"receipt_item", QJsonObject{}}}},
        {"a record not an object", QJsonObject{{"receipt_item", QJsonArray{"item-1"}}}},
    };
    for (const auto& [what, data] : refused) {
        const SyncDataReceiver::Outcome outcome = receive(receiver, QString::fromLatin1(what), data);
        EXPECT_FALSE(outcome.ok) << what;
        EXPECT_TRUE(outcome.refused) << what;
        EXPECT_FALSE(outcome.description.isEmpty()) << what;
    }
    EXPECT_EQ(itemStatus(), QStringLiteral("pending"));
    EXPECT_EQ(store.scalar("SELECT value FROM config WHERE key = 'terminal'").toString(), QStringLiteral("{}"));
    EXPECT_EQ(receiver.appliedRecords(), 0);

    EXPECT_TRUE(receive(receiver, "empty", QJsonValue()).ok) << "no data is an empty batch";
    const SyncDataReceiver::Outcome taken = receive(receiver, "m-1", QJsonObject{{"receipt_item", oneItem}});
    EXPECT_TRUE(taken.ok);
    EXPECT_EQ(taken.applied, 1);
    EXPECT_EQ(itemStatus(), QStringLiteral("ready"));
}

TEST_F(ReceiverTest, ABatchAndARecordAreAppliedOnceAndAFailureIsReportedAndRetried)
{
    SyncDataReceiver receiver(&env, &logic);
    int backSyncs = 0;
    receiver.setMasterMode(true);
    // What was handed on (a batch of which the store took nothing hands on nothing).
    QObject::connect(&receiver, &SyncDataReceiver::needBackSync, [&](const QJsonObject& body) {
        backSyncs += body.isEmpty() ? 0 : 1;
    });

    const QJsonObject batch{{"receipt_item", QJsonArray{itemChange("item-1", "preparing", 200)}}};
    EXPECT_EQ(receive(receiver, "m-1", batch).applied, 1);
    EXPECT_EQ(receive(receiver, "m-1", batch).applied, 1) << "the same batch again: the first outcome";
    EXPECT_EQ(receive(receiver, "m-2", batch).applied, 0) << "the same record relayed under another id";
    EXPECT_EQ(receiver.appliedRecords(), 1);
    ASSERT_TRUE(waitFor([&] { return backSyncs == 1; }));

    // A record this terminal sent itself comes back as an echo: not applied.
    const QJsonObject own{{"receipt_item", QJsonArray{itemChange("item-1", "ready", 300)}}};
    store.exec("UPDATE receipt_item SET status = 'ready', updated_at = 300 WHERE uuid = 'item-1'");
    noteOwn(receiver, own);
    EXPECT_EQ(receive(receiver, "m-3", own).applied, 0);
    EXPECT_EQ(itemStatus(), QStringLiteral("ready"));

    // The store fails the table: a failure, not success; the same batch is
    // written once the store works again.
    store.exec("ALTER TABLE receipt_item RENAME TO receipt_item_away");
    const QJsonObject later{{"receipt_item", QJsonArray{itemChange("item-1", "preparing", 400)}}};
    const SyncDataReceiver::Outcome failed = receive(receiver, "m-4", later);
    EXPECT_FALSE(failed.ok);
    EXPECT_FALSE(failed.refused) << "the sender keeps the rows and sends them again";
    store.exec("ALTER TABLE receipt_item_away RENAME TO receipt_item");
    const SyncDataReceiver::Outcome retried = receive(receiver, "m-4", later);
    EXPECT_TRUE(retried.ok);
    EXPECT_EQ(itemStatus(), QStringLiteral("preparing"));
    EXPECT_TRUE(waitFor([&] { return backSyncs == 2; })) << "a failed batch is handed to the cloud only once written";
}

// A sender may queue any number of batches with nothing fresh (empty ones,
// echoes) behind one being written: each is answered, in order, however many.
TEST_F(ReceiverTest, ManyBatchesWithNothingFreshQueuedBehindAWriteAreEachAnswered)
{
    SyncDataReceiver receiver(&env, &logic);
    const QJsonObject batch{{"receipt_item", QJsonArray{itemChange("item-1", "preparing", 200)}}};
    const QFuture<SyncDataReceiver::Outcome> written = receiver.receive("m-1", batch, QString());
    QList<QFuture<SyncDataReceiver::Outcome>> empties;
    for (int i = 0; i < 20000; ++i)
        empties << receiver.receive(QStringLiteral("e-%1").arg(i), i % 2 ? QJsonValue() : QJsonValue(batch), QString());
    ASSERT_TRUE(waitForFuture(empties.last()));
    ASSERT_TRUE(written.isFinished());
    EXPECT_EQ(written.result().applied, 1);
    for (const QFuture<SyncDataReceiver::Outcome>& empty : empties) {
        ASSERT_TRUE(empty.isFinished());
        EXPECT_TRUE(empty.result().ok);
        EXPECT_EQ(empty.result().applied, 0);
    }
    EXPECT_EQ(itemStatus(), QStringLiteral("preparing"));
}

// Over the broker nobody waits for an outcome: a device that floods copies of
// one batch while it is being written, between other batches of its own,
// loses nothing by the bound on the copies waiting. A bounded number of
// copies wait; those beyond are over as they come (a failure, not a refusal),
// and every batch is written once.
TEST_F(ReceiverTest, AFloodOfCopiesOfABatchBeingWrittenWaitsBoundedAndLosesNothing)
{
    SyncDataReceiver receiver(&env, &logic);
    constexpr int Others = 4;
    for (int n = 2; n < 2 + Others; ++n) {
        store.exec(QStringLiteral("INSERT INTO receipt_item (uuid, receipt_uuid, status, in_work, updated_at) "
                                  "VALUES ('item-%1', 'r-1', 'pending', 1, 100)")
                       .arg(n));
    }
    const QJsonObject batch{{"receipt_item", QJsonArray{itemChange("item-1", "ready", 200)}}};
    const QFuture<SyncDataReceiver::Outcome> first = receiver.receive("m-1", batch, "kt-PEER");
    QList<QFuture<SyncDataReceiver::Outcome>> copies;
    for (int i = 0; i < 200; ++i) {
        copies << receiver.receive("m-1", batch, "kt-PEER");
        if (i % 50 == 49) {
            const QString other = QStringLiteral("item-%1").arg(2 + i / 50);
            receiver.receive(QStringLiteral("m-%1").arg(other),
                             QJsonObject{{"receipt_item", QJsonArray{itemChange(other, "ready", 200)}}}, "kt-PEER");
        }
    }
    qsizetype waiting = 0;
    for (const QFuture<SyncDataReceiver::Outcome>& copy : std::as_const(copies)) {
        if (!copy.isFinished()) {
            ++waiting;
            continue;
        }
        EXPECT_FALSE(copy.result().ok);
        EXPECT_FALSE(copy.result().refused) << "the sender sends it again";
    }
    EXPECT_EQ(waiting, 16) << "the copies waiting with the first";

    ASSERT_TRUE(waitFor([&] { return receiver.idle(); }));
    EXPECT_TRUE(first.result().ok);
    for (const QFuture<SyncDataReceiver::Outcome>& copy : std::as_const(copies))
        ASSERT_TRUE(copy.isFinished());
    for (int n = 1; n < 2 + Others; ++n) {
        EXPECT_EQ(store.scalar(QStringLiteral("SELECT status FROM receipt_item WHERE uuid = 'item-%1'").arg(n)).toString(),
                  QStringLiteral("ready"))
            << "item-" << n;
    }
    EXPECT_EQ(receiver.appliedRecords(), 1 + Others) << "each batch written once";
}

TEST_F(ReceiverTest, AFormRelayedLateIsPassedOverUnlessItsSenderHasMovedOnFromIt)
{
    // Terminal 2 made item-1 "preparing" and then "ready" within one second;
    // the master (terminal 1) relays both, in that order. Which of the
    // batches reaches this terminal first depends on the network. Each step
    // is one batch (its forms of item-1 in order) from a sender, or ("own")
    // one this terminal sent.
    struct Step
    {
        const char* from;
        QStringList statuses;
        int applied;
    };
    struct Case
    {
        const char* what;
        QList<Step> steps;
    };
    const QList<Case> cases{
        {"the author's batches first, the relays after them: the older relayed form is passed over",
         {{"kt-2", {"preparing"}, 1}, {"kt-2", {"ready"}, 1}, {"kt-1", {"preparing"}, 0}, {"kt-1", {"ready"}, 0}}},
        {"the relays first",
         {{"kt-1", {"preparing"}, 1}, {"kt-1", {"ready"}, 1}, {"kt-2", {"preparing"}, 0}, {"kt-2", {"ready"}, 0}}},
        {"interleaved",
         {{"kt-2", {"preparing"}, 1}, {"kt-1", {"preparing"}, 0}, {"kt-2", {"ready"}, 1}, {"kt-1", {"ready"}, 0}}},
        // Back after a restart (the field versions are in the store): the
        // author's newer form, then the master's relays of both: of one second,
        // the greater value holds whatever order they come in.
        {"after a restart", {{"kt-2", {"ready"}, 1}, {"kt-1", {"preparing"}, 0}, {"kt-1", {"ready"}, 0}}},
        // This terminal's own change; the master's newer one goes out ahead of
        // the master's older rows, then comes again after its echo of ours.
        {"an echo before a form already taken, in one batch",
         {{"own", {"preparing"}, 0}, {"kt-1", {"ready"}, 1}, {"kt-1", {"preparing", "ready"}, 0}}},
        {"an echo and a newer form in one batch: the newer one alone",
         {{"own", {"preparing"}, 0}, {"kt-1", {"preparing", "ready"}, 1}}},
        // Terminal 2 took this terminal's change and handed it on (as the
        // master does) after its own newer one of the same second.
        {"this terminal's own form handed back after the sender's newer one",
         {{"own", {"preparing"}, 0}, {"kt-2", {"ready"}, 1}, {"kt-2", {"preparing"}, 0}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        store.exec("DELETE FROM local_sync_field_version"); // another terminal's store
        store.exec("UPDATE receipt_item SET status = 'pending', updated_at = 100 WHERE uuid = 'item-1'");
        SyncDataReceiver receiver(&env, &logic);
        for (const Step& step : c.steps) {
            QJsonArray forms;
            for (const QString& status : step.statuses)
                forms.append(itemChange("item-1", status, 200));
            const QJsonObject batch{{"receipt_item", forms}};
            if (QLatin1String(step.from) == QLatin1String("own")) {
                // What this terminal sends, its store has already.
                store.exec(QStringLiteral("UPDATE receipt_item SET status = ?, updated_at = 200 WHERE uuid = 'item-1'"),
                           {step.statuses.last()});
                noteOwn(receiver, batch);
                continue;
            }
            EXPECT_EQ(receive(receiver, QStringLiteral("m-%1").arg(++n), batch, step.from).applied, step.applied)
                << c.what << ": " << step.from << " " << step.statuses.join(',').toStdString();
        }
        EXPECT_EQ(itemStatus().toStdString(), "ready") << c.what;
    }
}

// A sender killed before it wrote how far the other terminal had its rows
// sends them again from the older position: one batch with the forms of an
// item before the one this terminal holds, that one, and newer ones. The
// older forms are passed over with the held one; what follows is taken.
TEST_F(ReceiverTest, ABatchSentAgainFromAnOlderPositionDoesNotPutBackWhatTheHeldFormReplaced)
{
    const auto comment = [](const char* text, qint64 updatedAt) {
        return QJsonObject{{"uuid", "item-1"}, {"comment", text}, {"updated_at", updatedAt}, {"updated_by", 7}};
    };
    const auto status = [](const char* text, qint64 updatedAt) {
        return QJsonObject{{"uuid", "item-1"}, {"status", text}, {"updated_at", updatedAt}, {"updated_by", 7}};
    };
    struct Case
    {
        const char* what;
        QList<QJsonArray> batches; // from terminal 2, in turn; the last is the one sent again
        const char* comment;
        const char* status;
    };
    const QList<Case> cases{
        {"older forms, the held one, a newer status",
         {{comment("a", 200)}, {comment("b", 200)}, {status("preparing", 200), comment("a", 200), comment("b", 200),
                                                      status("ready", 300)}},
         "b", "ready"},
        {"the held form first, a newer status", {{comment("b", 200)}, {comment("b", 200), status("ready", 300)}}, "b", "ready"},
        {"older forms and the held one, nothing newer",
         {{comment("a", 200)}, {comment("b", 200)}, {comment("a", 200), comment("b", 200)}}, "b", "pending"},
        {"a newer comment after the held one",
         {{comment("a", 200)}, {comment("b", 200)}, {comment("a", 200), comment("b", 200), comment("c", 200)}},
         "c", "pending"},
    };
    int n = 0;
    for (const Case& c : cases) {
        store.exec("DELETE FROM local_sync_field_version"); // another terminal's store
        store.exec("UPDATE receipt_item SET status = 'pending', comment = NULL, updated_at = 100 WHERE uuid = 'item-1'");
        SyncDataReceiver receiver(&env, &logic);
        for (const QJsonArray& forms : c.batches)
            EXPECT_TRUE(receive(receiver, QStringLiteral("m-%1").arg(++n), QJsonObject{{"receipt_item", forms}}, "kt-2").ok)
                << c.what;
        EXPECT_EQ(store.scalar("SELECT comment FROM receipt_item WHERE uuid = 'item-1'").toString().toStdString(),
                  c.comment)
            << c.what;
        EXPECT_EQ(itemStatus().toStdString(), c.status) << c.what;
    }
}

TEST_F(ReceiverTest, ChangesOfOneItemMadeInTheSameSecondOnTwoTerminalsEndAlikeEverywhere)
{
    // Terminals A and B change item-1 within the same second (one "updated_at"),
    // each as it stood before; every terminal of the venue then holds both
    // changes, in its own order. Each step is a batch from a sender, or a change
    // of this terminal's own ("own": in its store and sent). Whatever the order,
    // every terminal must end with the same item, and a sender's later change of
    // the same second still replaces its earlier one.
    struct Change
    {
        const char* from;
        QJsonObject fields;
    };
    struct Case
    {
        const char* what;
        QList<Change> changes;
        QJsonObject expected; // empty: the same on every terminal, whichever it is
    };
    const QJsonObject preparing{{"status", "preparing"}};
    const QJsonObject ready{{"status", "ready"}};
    const QJsonObject status{{"status", QJsonValue()}};
    const QList<Case> cases{
        {"one status each", {{"kt-a", preparing}, {"kt-b", ready}}, status},
        {"one comment each", {{"kt-a", {{"comment", "no onions"}}}, {"kt-b", {{"comment", "extra hot"}}}},
         {{"comment", QJsonValue()}}},
        {"one quantity each", {{"kt-a", {{"quantity", 3}}}, {"kt-b", {{"quantity", 2}}}}, {{"quantity", QJsonValue()}}},
        // Different fields: both changes stay.
        {"a quantity and a comment",
         {{"kt-a", {{"quantity", 1}}}, {"kt-b", {{"comment", "extra hot"}}}},
         {{"quantity", 1}, {"comment", "extra hot"}}},
        // One terminal twice within the second: the greater value holds here
        // too (the sender settles its own changes so:
        // ChangesOfOneSecondAreSettledByTheGreaterValueOwnOnesIncluded).
        {"one sender twice", {{"kt-a", ready}, {"kt-a", preparing}}, ready},
    };
    const auto orders = [](const QList<Change>& changes) {
        // Who holds which change as its own, and the order the rest come in.
        QList<QList<QPair<bool, Change>>> result;
        const Change& first = changes.at(0);
        const Change& second = changes.at(1);
        result << QList<QPair<bool, Change>>{{false, first}, {false, second}};
        if (QLatin1String(first.from) != QLatin1String(second.from)) {
            result << QList<QPair<bool, Change>>{{false, second}, {false, first}};
            result << QList<QPair<bool, Change>>{{true, first}, {false, second}};
            result << QList<QPair<bool, Change>>{{true, second}, {false, first}};
        }
        return result;
    };
    int n = 0;
    for (const Case& c : cases) {
        QList<QJsonObject> ends;
        for (const QList<QPair<bool, Change>>& order : orders(c.changes)) {
            store.exec("DELETE FROM local_sync_field_version"); // another terminal's store
            store.exec("UPDATE receipt_item SET status = 'pending', comment = NULL, quantity = 2, updated_at = 100 "
                       "WHERE uuid = 'item-1'");
            SyncDataReceiver receiver(&env, &logic);
            QStringList path;
            for (const auto& [own, change] : order) {
                QJsonObject row = change.fields;
                row.insert("uuid", "item-1");
                row.insert("updated_at", 200);
                const QJsonObject batch{{"receipt_item", QJsonArray{row}}};
                path << QStringLiteral("%1%2").arg(own ? "own " : "", change.from);
                if (own) {
                    for (auto it = change.fields.constBegin(); it != change.fields.constEnd(); ++it)
                        store.exec(QStringLiteral("UPDATE receipt_item SET `%1` = ?, updated_at = 200 "
                                                  "WHERE uuid = 'item-1'").arg(it.key()),
                                   {it.value().toVariant()});
                    noteOwn(receiver, batch);
                    continue;
                }
                EXPECT_TRUE(receive(receiver, QStringLiteral("m-%1").arg(++n), batch, change.from).ok);
            }
            QJsonObject end;
            for (auto it = c.expected.constBegin(); it != c.expected.constEnd(); ++it)
                end.insert(it.key(), QJsonValue::fromVariant(store.scalar(
                                         QStringLiteral("SELECT `%1` FROM receipt_item WHERE uuid = 'item-1'")
                                             .arg(it.key()))));
            ends << end;
            const QByteArray shown = QJsonDocument(end).toJson(QJsonDocument::Compact);
            if (!ends.first().isEmpty() && end != ends.first())
                ADD_FAILURE() << c.what << ": " << path.join(" then ").toStdString() << " ends with "
                              << shown.toStdString() << ", another terminal with "
                              << QJsonDocument(ends.first()).toJson(QJsonDocument::Compact).toStdString();
            bool pinned = false;
            for (const QJsonValue& value : c.expected)
                pinned = pinned || !value.isNull();
            if (pinned) {
                EXPECT_EQ(shown.toStdString(), QJsonDocument(c.expected).toJson(QJsonDocument::Compact).toStdString())
                    << c.what << ": " << path.join(" then ").toStdString();
            }
        }
    }
}

TEST_F(ReceiverTest, WhatTheMasterHandsOnIsWhatItsStoreTook)
{
    // This terminal (the master) changed the comment; another terminal's
    // change of the same second loses to it here. Handed on, it would reach
    // the others as this terminal's later change and undo its own.
    SyncDataReceiver receiver(&env, &logic);
    receiver.setMasterMode(true);
    QList<QJsonObject> handedOn;
    QObject::connect(&receiver, &SyncDataReceiver::needBackSync, [&](const QJsonObject& body) { handedOn << body; });
    store.exec("UPDATE receipt_item SET comment = 'no onions', updated_at = 200 WHERE uuid = 'item-1'");
    noteOwn(receiver, {{"receipt_item", QJsonArray{QJsonObject{{"uuid", "item-1"}, {"comment", "no onions"},
                                                                   {"updated_at", 200}}}}});
    const QJsonArray lost{QJsonObject{{"uuid", "item-1"}, {"comment", "extra hot"}, {"updated_at", 200}}};
    const QJsonArray taken{QJsonObject{{"uuid", "item-1"}, {"status", "preparing"}, {"updated_at", 200}}};
    ASSERT_TRUE(receive(receiver, "m-1", QJsonObject{{"receipt_item", lost}}, "kt-2").ok);
    ASSERT_TRUE(receive(receiver, "m-2", QJsonObject{{"receipt_item", taken}}, "kt-2").ok);
    ASSERT_TRUE(waitFor([&] { return handedOn.size() >= 1; }));
    EXPECT_EQ(store.scalar("SELECT status || '|' || comment FROM receipt_item WHERE uuid = 'item-1'").toString(),
              QStringLiteral("preparing|no onions"));
    QStringList comments;
    bool statusHandedOn = false;
    ASSERT_TRUE(waitFor([&] {
        comments.clear();
        for (const QJsonObject& body : std::as_const(handedOn)) {
            for (const QJsonValue& row : body.value("receipt_item").toArray()) {
                if (row.toObject().contains("comment"))
                    comments << row.toObject().value("comment").toString();
                statusHandedOn = statusHandedOn || row.toObject().value("status") == QJsonValue("preparing");
            }
        }
        return statusHandedOn;
    })) << "the change the store took is handed on";
    EXPECT_TRUE(comments.isEmpty()) << "handed on: " << comments.join(", ").toStdString();
}

// A change older than the stored row is not taken, and so not handed on:
// in the master's outbox it would follow the newer change it lost to, and a
// terminal that took both from the master would end with the older.
TEST_F(ReceiverTest, AMasterHandsOnNoChangeOlderThanItsStoredRow)
{
    store.exec("INSERT INTO receipt_item (uuid, receipt_uuid, status, in_work, updated_at) "
               "VALUES ('item-2', 'r-1', 'pending', 1, 100)");
    const auto item = [](const char* uuid, const char* field, const char* value, qint64 updatedAt) {
        return QJsonObject{{"uuid", uuid}, {field, value}, {"updated_at", updatedAt}, {"updated_by", 7}};
    };
    struct Case
    {
        const char* what;
        QJsonArray batch;
        QStringList handedOn; // uuid|field=value of every row handed on
    };
    const QList<Case> cases{
        {"an older status alone", {item("item-1", "status", "preparing", 200)}, {}},
        {"two older forms of the item", {item("item-1", "status", "preparing", 200), item("item-1", "comment", "x", 250)}, {}},
        {"an older item beside a newer one",
         {item("item-1", "status", "preparing", 200), item("item-2", "status", "ready", 400)}, {"item-2|status=ready"}},
        // Each field keeps the time of its form: the older status stays
        // out, the newer comment is taken and handed on.
        {"older and newer forms of the item: what the newer form names",
         {item("item-1", "status", "preparing", 200), item("item-1", "comment", "x", 400)}, {"item-1|comment=x"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        store.exec("DELETE FROM local_sync_field_version"); // another terminal's store
        store.exec("UPDATE receipt_item SET status = 'ready', comment = NULL, updated_at = 300");
        SyncDataReceiver receiver(&env, &logic);
        receiver.setMasterMode(true);
        QStringList handedOn;
        bool handed = false;
        QObject::connect(&receiver, &SyncDataReceiver::needBackSync, [&](const QJsonObject& body) {
            for (const QJsonValue& value : body.value("receipt_item").toArray()) {
                const QJsonObject row = value.toObject();
                for (const char* field : {"status", "comment"}) {
                    if (row.contains(field))
                        handedOn << row.value("uuid").toString() + "|" + field + "=" + row.value(field).toString();
                }
            }
            handed = true;
        });
        ASSERT_TRUE(receive(receiver, QStringLiteral("m-%1").arg(++n), QJsonObject{{"receipt_item", c.batch}}, "kt-2").ok)
            << c.what;
        ASSERT_TRUE(waitFor([&] { return handed; })) << c.what;
        EXPECT_EQ(handedOn.join(", ").toStdString(), c.handedOn.join(", ").toStdString()) << c.what;
    }
}

TEST_F(ReceiverTest, ChangesOfOneSecondAreSettledByTheGreaterValueOwnOnesIncluded)
{
    // Terminal 2 made item-1 "ready" and then "preparing" within one second:
    // of one second the greater value holds, whoever wrote it and in whatever
    // order it comes (terminal 2 settles its own second change so too).
    SyncDataReceiver receiver(&env, &logic);
    receiver.setMasterMode(true);
    const auto item = [](const char* status, qint64 updatedAt) {
        return QJsonObject{{"receipt_item", QJsonArray{itemChange("item-1", status, updatedAt)}}};
    };
    ASSERT_TRUE(receive(receiver, "m-1", item("ready", 200), "kt-2").ok);
    ASSERT_TRUE(receive(receiver, "m-2", item("preparing", 200), "kt-2").ok);
    EXPECT_EQ(itemStatus().toStdString(), "ready") << "the greater value of the second";
    ASSERT_TRUE(receive(receiver, "m-3", item("preparing", 201), "kt-2").ok);
    EXPECT_EQ(itemStatus().toStdString(), "preparing") << "a later second";

    // The master's own change of a second meets another terminal's change of
    // the same field and second: the greater value holds, as everywhere.
    store.exec("UPDATE receipt_item SET status = 'pending', updated_at = 300 WHERE uuid = 'item-1'");
    noteOwn(receiver, item("pending", 300));
    ASSERT_TRUE(receive(receiver, "m-4", item("ready", 300), "kt-2").ok);
    EXPECT_EQ(itemStatus().toStdString(), "ready");
    ASSERT_TRUE(receive(receiver, "m-5", item("preparing", 300), "kt-3").ok);
    EXPECT_EQ(itemStatus().toStdString(), "ready") << "the greater value holds against a third terminal";

    // The master's own change written after it took terminal 2's change of
    // the same second, as the outbox tells it right before the flow's commit:
    // settled by the same rule, here as on terminal 2 (which takes the own
    // change and keeps its greater value).
    ASSERT_TRUE(receive(receiver, "m-6", item("ready", 400), "kt-2").ok);
    const int outboxRows = store.scalar("SELECT COUNT(*) FROM sync").toInt();
    for (const char* status : {"preparing", "served"}) {
        store.exec("UPDATE receipt_item SET status = ?, updated_at = 400 WHERE uuid = 'item-1'", {status});
        Sync own;
        own.uuid = QStringLiteral("own-%1").arg(status);
        own.name = QStringLiteral("receipt_item");
        own.entity_uuid = QStringLiteral("item-1");
        own.body = itemChange("item-1", status, 400);
        env.syncModel.committing({own});
    }
    EXPECT_EQ(itemStatus().toStdString(), "served") << "\"ready\" held against \"preparing\", not against \"served\"";
    EXPECT_EQ(store.scalar("SELECT updated_at FROM receipt_item WHERE uuid = 'item-1'").toLongLong(), 400)
        << "no time past the clock";
    EXPECT_EQ(store.scalar("SELECT COUNT(*) FROM sync").toInt(), outboxRows) << "nothing sent again";
    ASSERT_TRUE(receive(receiver, "m-7", item("ready", 400), "kt-2").ok);
    EXPECT_EQ(itemStatus().toStdString(), "served");
}

TEST_F(ReceiverTest, AChangeBeforeThisTerminalsOwnFormRelayedInOneBatchKeepsWhatTheOwnFormDoesNotName)
{
    // This terminal made item-1 "preparing" in the second in which terminal A
    // changed its comment. A took the status and hands it on after its own
    // change, both in one batch. The own form is passed over when it comes
    // back; A's change before it is taken all the same, but for what the own
    // form names (A took that over its own), so that both terminals end alike.
    const QJsonObject own = itemChange("item-1", "preparing", 200);
    const auto change = [](const QJsonObject& fields, qint64 updatedAt) {
        QJsonObject row = fields;
        row.insert("uuid", "item-1");
        row.insert("updated_at", updatedAt);
        row.insert("updated_by", 7);
        return row;
    };
    const QJsonObject comment{{"comment", "no onions"}};
    struct Case
    {
        const char* what;
        QJsonArray batch; // from terminal A
        const char* ends; // status|comment
    };
    const QList<Case> cases{
        {"A's comment, then the own status", {change(comment, 200), own}, "preparing|no onions"},
        {"the own status, then A's comment", {own, change(comment, 200)}, "preparing|no onions"},
        {"A's comment twice about the own status",
         {change({{"comment", "extra hot"}}, 200), own, change(comment, 200)}, "preparing|no onions"},
        {"A's status and comment, then the own status",
         {change({{"status", "pending"}, {"comment", "no onions"}}, 200), own}, "preparing|no onions"},
        {"A's status, then the own status that replaced it", {change({{"status", "pending"}}, 200), own}, "preparing|"},
    };
    int n = 0;
    for (const Case& c : cases) {
        store.exec("DELETE FROM local_sync_field_version"); // another terminal's store
        store.exec("UPDATE receipt_item SET status = 'preparing', comment = NULL, updated_at = 200 WHERE uuid = 'item-1'");
        SyncDataReceiver receiver(&env, &logic);
        noteOwn(receiver, {{"receipt_item", QJsonArray{own}}});
        ASSERT_TRUE(receive(receiver, QStringLiteral("m-%1").arg(++n), QJsonObject{{"receipt_item", c.batch}}, "kt-a").ok)
            << c.what;
        EXPECT_EQ(store.scalar("SELECT status || '|' || IFNULL(comment, '') FROM receipt_item WHERE uuid = 'item-1'")
                      .toString()
                      .toStdString(),
                  c.ends)
            << c.what;
    }
}

TEST_F(ReceiverTest, AnOwnChangeMeetsAChangeOfItsSecondWrittenRightAfterItsCommit)
{
    // This terminal makes item-1 "preparing" in a flow's transaction, in the
    // second in which terminal A cleared the item's comment. A's change is
    // written here right after the commit, before the outbox's announcement
    // (queued to the link's thread) could note the own change: it must meet
    // it all the same. Nothing of that second wrote the comment here, so A's
    // clearing holds, as it does on A, which takes the status.
    //
    // The record of what this terminal wrote is bounded: rows of tables no
    // peer's change is merged into (a day of fiscal journal rows through the
    // outbox) must not push the item's change out of it.
    const struct
    {
        const char* what;
        int journalRows; // announced between the own change and A's
    } cases[] = {{"A's change right after the commit", 0},
                 {"a day of journal rows in between", 6000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store.exec("DELETE FROM local_sync_field_version"); // another terminal's store
        store.exec("UPDATE receipt_item SET status = 'pending', comment = 'no onions', updated_at = 100 "
                   "WHERE uuid = 'item-1'");
        SyncDataReceiver receiver(&env, &logic);
        ReceiptItem item =
            ReaderQuery::one<ReceiptItem>(QStringLiteral("SELECT * FROM receipt_item WHERE uuid = ?"), {"item-1"})
                .result();
        item.status = QStringLiteral("preparing");
        item.updated_at = 200;
        item.markChanged("status");
        {
            FlowTransaction tx(&env);
            tx.save(item);
            tx.commit();
        }
        QList<Sync> journal;
        for (int n = 0; n < c.journalRows; ++n) {
            Sync row;
            row.uuid = QStringLiteral("sync-%1").arg(n);
            row.name = QStringLiteral("kkt_task");
            row.entity_uuid = QStringLiteral("task-%1").arg(n);
            row.body = QJsonObject{{"uuid", row.entity_uuid}, {"updated_at", 200}, {"is_completed", true}};
            journal << row;
        }
        if (!journal.isEmpty()) {
            env.syncModel.committing(journal);
            env.syncModel.announce(journal);
        }
        const QJsonObject cleared{{"uuid", "item-1"}, {"comment", QJsonValue()}, {"updated_at", 200}, {"updated_by", 7}};
        ASSERT_TRUE(receive(receiver, QStringLiteral("m-%1").arg(c.journalRows),
                            QJsonObject{{"receipt_item", QJsonArray{cleared}}}, "kt-a")
                        .ok);
        EXPECT_EQ(store.scalar("SELECT status || '|' || IFNULL(comment, '') FROM receipt_item WHERE uuid = 'item-1'")
                      .toString()
                      .toStdString(),
                  "preparing|");
    }
}

TEST_F(ReceiverTest, AMasterHandsOnToTheCloudWithTheBatchOrNotAtAll)
{
    SyncDataReceiver receiver(&env, &logic);
    receiver.setMasterMode(true);
    const auto outboxRows = [&] {
        return store.scalar("SELECT COUNT(*) FROM sync WHERE name = 'receipt_item' AND entity_uuid = 'item-1'"
                            " AND is_sync = 0").toInt();
    };

    ASSERT_TRUE(receive(receiver, "m-1", QJsonObject{{"receipt_item", QJsonArray{itemChange("item-1", "preparing", 200)}}},
                        "kt-2").ok);
    EXPECT_EQ(outboxRows(), 1) << "the cloud's row is in the outbox once the batch is answered";
    EXPECT_EQ(store.scalar("SELECT origin FROM sync WHERE name = 'receipt_item' AND entity_uuid = 'item-1'")
                  .toString()
                  .toStdString(),
              "kt-2")
        << "stored with the device whose data it is, which it never goes back to";
    EXPECT_EQ(env.syncModel.rowCount(), 1);

    // An outbox that refuses the row: nothing of the batch is stored, and the
    // batch is taken when it is sent again.
    store.exec("CREATE TRIGGER refuse_outbox BEFORE INSERT ON sync BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    const QJsonObject ready{{"receipt_item", QJsonArray{itemChange("item-1", "ready", 300)}}};
    EXPECT_FALSE(receive(receiver, "m-2", ready, "kt-2").ok);
    EXPECT_EQ(itemStatus(), QStringLiteral("preparing")) << "a batch is never stored without its hand-over";
    store.exec("DROP TRIGGER refuse_outbox");
    ASSERT_TRUE(receive(receiver, "m-2", ready, "kt-2").ok);
    EXPECT_EQ(itemStatus(), QStringLiteral("ready"));
    EXPECT_EQ(outboxRows(), 2);

    // A terminal that is not the master hands nothing on.
    receiver.setMasterMode(false);
    ASSERT_TRUE(receive(receiver, "m-3", QJsonObject{{"receipt_item", QJsonArray{itemChange("item-1", "pending", 400)}}},
                        "kt-2").ok);
    EXPECT_EQ(itemStatus(), QStringLiteral("pending"));
    EXPECT_EQ(outboxRows(), 2);
}

namespace {

class HandlerTest : public ReceiverTest
{
protected:
    HandlerTest()
    {
        env.uuid.setValue(QStringLiteral("SELF"));
        QObject::connect(&handler, &WebSocketIOHandler::sendJson,
                         [this](const QJsonObject& obj, const QString& to) { sent << qMakePair(to, obj); });
    }

    void request(const QJsonObject& message)
    {
        handler.handleIncoming(LocalSyncWsMessage::serialize(message));
    }

    static QJsonObject flowRequest(const QString& id, const QString& flow, const QString& from = "wt-WAITER")
    {
        return {{"type", "request"}, {"request_id", id}, {"from", from}, {"cmd", "runFlow"},
                {"flow_name", flow}, {"args", QJsonObject{{"x", 1}}}};
    }

    QList<QJsonObject> answersTo(const QString& id) const
    {
        QList<QJsonObject> found;
        for (const auto& [to, obj] : sent) {
            if (obj.value("request_id").toString() == id) {
                EXPECT_EQ(to, obj.value("to").toString());
                found << obj;
            }
        }
        return found;
    }

    WebSocketIOHandler handler{&env, &logic};
    QList<QPair<QString, QJsonObject>> sent;
};

} // namespace

TEST_F(HandlerTest, FlowsAreAnsweredToTheAskerAndNeverRunTwice)
{
    QList<FlowResultPromise> promises;
    QStringList ran;
    QObject::connect(&handler, &WebSocketIOHandler::runFlow,
                     [&](const QString& name, const QJsonObject&, const FlowResultPromise& promise) {
                         ran << name;
                         promises << promise;
                     });

    request(flowRequest("f-ok", "create_order"));
    request(flowRequest("f-fail", "close_shift"));
    request(flowRequest("f-throw", "open_shift"));
    request(flowRequest("f-ok", "create_order")); // resent while running
    ASSERT_EQ(ran, (QStringList{"create_order", "close_shift", "open_shift"}));

    promises[0]->addResult(FlowResult(QList<QJSValue>{QJSValue(false)}));
    promises[0]->finish();
    promises[1]->addResult(FlowResult(QList<QJSValue>{QJSValue("Смена закрыта"), QJSValue("Откройте смену")}));
    promises[1]->finish();
    promises[2]->setException(TextException("Действие недоступно с другого устройства", "open_shift"));
    promises[2]->finish();
    promises.clear();
    ASSERT_TRUE(waitFor([&] { return answersTo("f-throw").size() == 1; }));

    ASSERT_EQ(answersTo("f-ok").size(), 1);
    EXPECT_EQ(answersTo("f-ok").first().value("status").toString(), QStringLiteral("ok"));
    EXPECT_FALSE(answersTo("f-ok").first().contains("error_message"));
    EXPECT_EQ(answersTo("f-fail").first().value("error_message").toString(), QStringLiteral("Смена закрыта"));
    EXPECT_EQ(answersTo("f-fail").first().value("error_description").toString(), QStringLiteral("Откройте смену"));
    EXPECT_EQ(answersTo("f-throw").first().value("status").toString(), QStringLiteral("error"));
    EXPECT_EQ(answersTo("f-throw").first().value("to").toString(), QStringLiteral("wt-WAITER"));

    // Sent again after the answer: the same answer, no second run.
    request(flowRequest("f-ok", "create_order"));
    EXPECT_EQ(answersTo("f-ok").size(), 2);
    EXPECT_EQ(ran.size(), 3);

    // Nobody runs the flow: the asker still gets an error, not silence.
    QObject::disconnect(&handler, &WebSocketIOHandler::runFlow, nullptr, nullptr);
    request(flowRequest("f-none", "create_order"));
    ASSERT_TRUE(waitFor([&] { return answersTo("f-none").size() == 1; }));
    EXPECT_EQ(answersTo("f-none").first().value("status").toString(), QStringLiteral("error"));

    // Malformed: refused with an answer, nothing run.
    QJsonObject noName = flowRequest("f-bad", QString());
    request(noName);
    ASSERT_EQ(answersTo("f-bad").size(), 1);
    EXPECT_EQ(answersTo("f-bad").first().value("error_code").toString(), QStringLiteral("refused"));

    // Own messages and unknown commands are ignored without an answer.
    QJsonObject own = flowRequest("f-own", "create_order");
    own.insert("from", LanIdentity::senderId("kt", "SELF"));
    request(own);
    request({{"type", "request"}, {"request_id", "f-hb"}, {"from", "wt-WAITER"}, {"cmd", "heartbeat"}});
    request({{"type", "request"}, {"request_id", "f-x"}, {"from", "wt-WAITER"}, {"cmd", "dropTables"}});
    QCoreApplication::processEvents();
    EXPECT_TRUE(answersTo("f-own").isEmpty());
    EXPECT_TRUE(answersTo("f-hb").isEmpty());
    EXPECT_TRUE(answersTo("f-x").isEmpty());
}

TEST_F(HandlerTest, AResentFlowRunsOnceWhateverOthersAskInBetween)
{
    // A waiter's "close_shift" is answered (or still running) when more
    // requests than the answers kept for a device come in; then its link
    // drops and it sends the request again. "create_order" is answered at
    // once; a flow no device may run is refused by the dispatcher.
    struct Case
    {
        const char* name;
        const char* sender; // of the requests in between
        const char* flow;   // they ask for
        bool running;       // the waiter's flow has not ended by the resend
    };
    const QList<Case> cases{
        {"another device's answered requests", "wt-OTHER", "create_order", false},
        {"another device's answered requests, the flow still running", "wt-OTHER", "create_order", true},
        {"the same device's answered requests, the flow still running", "wt-WAITER", "create_order", true},
        {"another device's refused requests", "wt-OTHER", "no_such_flow", false},
        {"the same device's refused requests", "wt-WAITER", "no_such_flow", false},
    };
    constexpr int Between = 600;
    AppServices services;
    FlowDispatcher dispatcher(&env, &services);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sent.clear();
        WebSocketIOHandler master(&env, &logic);
        QObject::connect(&master, &WebSocketIOHandler::sendJson,
                         [this](const QJsonObject& obj, const QString& to) { sent << qMakePair(to, obj); });
        int runs = 0;
        FlowResultPromise held;
        QObject::connect(&master, &WebSocketIOHandler::runFlow,
                         [&](const QString& name, const QJsonObject& args, const FlowResultPromise& promise) {
                             if (name == QLatin1String("close_shift")) {
                                 ++runs;
                                 if (c.running) {
                                     held = promise;
                                     return;
                                 }
                             }
                             if (name == QLatin1String("close_shift") || name == QLatin1String("create_order")) {
                                 promise->addResult(FlowResult(QList<QJSValue>{QJSValue(false)}));
                                 promise->finish();
                                 return;
                             }
                             dispatcher.runRemoteDispatch(name, args, promise);
                         });
        const auto ask = [&](const QJsonObject& message) {
            master.handleIncoming(LocalSyncWsMessage::serialize(message));
        };

        ask(flowRequest("req-1", "close_shift"));
        if (!c.running) {
            ASSERT_TRUE(waitFor([&] { return answersTo("req-1").size() == 1; }));
        }
        for (int i = 0; i < Between; ++i) {
            ask(flowRequest(QStringLiteral("other-%1").arg(i), c.flow, c.sender));
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(waitFor([&] { return answersTo(QStringLiteral("other-%1").arg(Between - 1)).size() == 1; }));

        ask(flowRequest("req-1", "close_shift"));
        if (held) {
            held->addResult(FlowResult(QList<QJSValue>{QJSValue(false)}));
            held->finish();
            held.reset();
        }
        // Answered once by the run, and once more from memory if it had ended.
        const qsizetype answers = c.running ? 1 : 2;
        ASSERT_TRUE(waitFor([&] { return answersTo("req-1").size() >= answers; }));
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(answersTo("req-1").size(), answers);
        for (const QJsonObject& answer : answersTo("req-1"))
            EXPECT_EQ(compactJson(answer), compactJson(answersTo("req-1").first()));
        EXPECT_EQ(answersTo("req-1").first().value("status").toString(), QStringLiteral("ok"));
        EXPECT_EQ(answersTo("other-0").size(), 1);
        if (answersTo("other-0").first().value("status") == QLatin1String("error")) {
            // Sent again, a refusal is refused again: nothing ran either time.
            ask(flowRequest("other-0", c.flow, c.sender));
            ASSERT_TRUE(waitFor([&] { return answersTo("other-0").size() == 2; }));
            EXPECT_EQ(compactJson(answersTo("other-0").last()), compactJson(answersTo("other-0").first()));
        }
    }
}

TEST_F(HandlerTest, SnapshotsAndChangesAreAnsweredOnlyOnceTheStoreHasDoneIt)
{
    store.exec("INSERT INTO user_general (id, firstname, pin) VALUES (7, 'Anna', '4321')");
    store.exec("INSERT INTO config (key, value) VALUES ('mqtt-config', '{\"password\":\"p\"}')");
    store.exec("INSERT INTO config (key, value) VALUES ('log-config', '{\"push_lvl\":1}')");
    store.exec("INSERT INTO config (key, value) VALUES ('print-config', '{\"wifi_password\":\"w\"}')");

    request({{"type", "request"}, {"request_id", "i-1"}, {"from", "kt-PEER"}, {"cmd", "initDB"},
             {"payload", QJsonObject{{"tables", QJsonArray{"user_general", "config", 5, "bogus"}}}}});
    // A name that is not served: one error answer, no table read.
    ASSERT_TRUE(waitFor([&] { return answersTo("i-1").size() == 1; }));
    const QJsonObject refusal = answersTo("i-1").at(0);
    EXPECT_EQ(refusal.value("status").toString(), QStringLiteral("error"));
    EXPECT_TRUE(refusal.value("error_description").toString().contains("bogus"));
    EXPECT_FALSE(refusal.contains("payload"));
    request({{"type", "request"}, {"request_id", "i-1b"}, {"from", "kt-PEER"}, {"cmd", "initDB"},
             {"payload", QJsonObject{{"tables", QJsonArray{"user_general", "config"}}}}});
    ASSERT_TRUE(waitFor([&] { return answersTo("i-1b").size() == 1; }));
    EXPECT_EQ(answersTo("i-1").size(), 1) << "nothing else for the refused request";
    const QJsonObject payload = answersTo("i-1b").at(0).value("payload").toObject();
    EXPECT_EQ(payload.value("user_general").toArray().first().toObject().value("pin").toString(), QString());
    QStringList keys;
    for (const QJsonValue& row : payload.value("config").toArray())
        keys << row.toObject().value("key").toString();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"log-config", "terminal"}));

    request({{"type", "request"}, {"request_id", "i-2"}, {"from", "kt-PEER"}, {"cmd", "initDB"}});
    ASSERT_EQ(answersTo("i-2").size(), 1);
    EXPECT_FALSE(answersTo("i-2").first().contains("payload"));

    // A change: answered "ok" once written, to the asker.
    request({{"type", "request"}, {"request_id", "s-1"}, {"from", "kt-PEER"}, {"cmd", "sync"},
             {"payload", QJsonObject{{"data", QJsonObject{{"receipt_item",
                                                           QJsonArray{itemChange("item-1", "ready", 500)}}}}}}});
    ASSERT_TRUE(waitFor([&] { return answersTo("s-1").size() == 1; }));
    EXPECT_EQ(answersTo("s-1").first().value("status").toString(), QStringLiteral("ok"));
    EXPECT_EQ(answersTo("s-1").first().value("to").toString(), QStringLiteral("kt-PEER"));
    EXPECT_EQ(itemStatus(), QStringLiteral("ready"));

    // Answers to this terminal's own requests: every one reported, with its sender.
    QList<std::tuple<QString, QString, bool, bool>> answered;
    QObject::connect(&handler, &WebSocketIOHandler::answered,
                     [&](const QString& id, const QString& from, bool ok, bool refused) {
                         answered << std::make_tuple(id, from, ok, refused);
                     });
    request({{"type", "response"}, {"cmd", "sync"}, {"request_id", "b-1"}, {"status", "ok"}, {"from", "kt-PEER"}});
    request({{"type", "response"}, {"cmd", "sync"}, {"request_id", "b-2"}, {"status", "error"},
             {"error_code", "refused"}, {"from", "kt-PEER"}});
    request({{"type", "response"}, {"cmd", "sync"}, {"request_id", "b-3"}, {"from", "kt-PEER"}});
    ASSERT_EQ(answered.size(), 3);
    EXPECT_EQ(answered.at(0), std::make_tuple(QString("b-1"), QString("kt-PEER"), true, false));
    EXPECT_EQ(answered.at(1), std::make_tuple(QString("b-2"), QString("kt-PEER"), false, true));
    EXPECT_EQ(answered.at(2), std::make_tuple(QString("b-3"), QString("kt-PEER"), false, false));
}

// The sync request "s-1" from kt-PEER: item-1 is ready.
static QJsonObject itemReadyRequest()
{
    return QJsonObject{
        {"type", "request"}, {"request_id", "s-1"}, {"from", "kt-PEER"}, {"cmd", "sync"},
        {"payload", QJsonObject{{"data", QJsonObject{{"receipt_item", QJsonArray{itemChange("item-1", "ready", 500)}}}}}}};
}

// A change the sender sends again before its first copy has been written (a
// lost answer, a relay): every copy is answered once the store has it, the
// change is written once, and a copy that comes later is answered at once.
TEST_F(HandlerTest, AChangeSentAgainWhileItIsBeingWrittenIsAnsweredForEveryCopyAndWrittenOnce)
{
    int applied = 0;
    QObject::connect(&handler.dataReceiver(), &SyncDataReceiver::applied,
                     [&](const QString&, int records) { applied += records; });
    const QJsonObject change = itemReadyRequest();
    request(change);
    request(change); // the first copy is still being written
    request(change);
    ASSERT_TRUE(waitFor([&] { return answersTo("s-1").size() == 3; }));
    for (const QJsonObject& answer : answersTo("s-1"))
        EXPECT_EQ(answer.value("status").toString(), QStringLiteral("ok"));
    EXPECT_EQ(itemStatus(), QStringLiteral("ready"));
    EXPECT_EQ(applied, 1);

    request(change);
    EXPECT_EQ(answersTo("s-1").size(), 4) << "a copy of a written change is answered as it comes";
    EXPECT_EQ(applied, 1);
}

// A device that sends one change over and over while its first copy is being
// written: a bounded number of copies wait for the write; each copy beyond is
// answered at once with a failure that is not a refusal (the sender sends it
// again), before the write ends. Every copy gets one answer, the change is
// written once, and the copy sent again is answered as written.
TEST_F(HandlerTest, CopiesOfAChangeBeingWrittenBeyondABoundAreAnsweredAtOnceToBeSentAgain)
{
    int applied = 0;
    QObject::connect(&handler.dataReceiver(), &SyncDataReceiver::applied,
                     [&](const QString&, int records) { applied += records; });
    const QJsonObject change = itemReadyRequest();
    constexpr int Sent = 40;
    constexpr int Waiting = 16; // the copies that wait with the first
    for (int i = 0; i < Sent; ++i)
        request(change);
    ASSERT_TRUE(waitFor([&] { return answersTo("s-1").size() == Sent; }));
    const QList<QJsonObject> answers = answersTo("s-1");
    for (qsizetype i = 0; i < answers.size(); ++i) {
        const bool beyond = i < Sent - 1 - Waiting;
        EXPECT_EQ(answers.at(i).value("status").toString().toStdString(), beyond ? "error" : "ok")
            << "answer " << i << ": the copies beyond the bound are answered before the write ends";
        if (beyond) {
            EXPECT_EQ(answers.at(i).value("error_code").toString().toStdString(), "failed") << "answer " << i;
        }
    }
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(itemStatus(), QStringLiteral("ready"));

    request(change);
    ASSERT_TRUE(waitFor([&] { return answersTo("s-1").size() == Sent + 1; }));
    EXPECT_EQ(answersTo("s-1").last().value("status").toString(), QStringLiteral("ok"));
    EXPECT_EQ(applied, 1);
}

// A master hands on every change it received, also one its store did not take
// because it held a newer one: its outbox then carries this terminal's older
// change after the master's newer change of the same item. In one batch, the
// newer form is written and this terminal's own older one does not undo it.
TEST_F(ReceiverTest, ANewerFormBeforeThisTerminalsOwnOlderOneInOneBatchIsTaken)
{
    SyncDataReceiver receiver(&env, &logic);
    const QJsonObject own{{"receipt_item", QJsonArray{itemChange("item-1", "preparing", 200)}}};
    store.exec("UPDATE receipt_item SET status = 'preparing', updated_at = 200 WHERE uuid = 'item-1'");
    noteOwn(receiver, own);
    const QJsonObject relayed{
        {"receipt_item", QJsonArray{itemChange("item-1", "ready", 205), itemChange("item-1", "preparing", 200)}}};
    EXPECT_EQ(receive(receiver, QStringLiteral("m-newer-first"), relayed, QStringLiteral("kt-1")).applied, 1)
        << "the newer form alone: the own one is passed over";
    EXPECT_EQ(itemStatus().toStdString(), "ready");
    EXPECT_EQ(store.scalar("SELECT updated_at FROM receipt_item WHERE uuid = 'item-1'").toLongLong(), 205);
}
