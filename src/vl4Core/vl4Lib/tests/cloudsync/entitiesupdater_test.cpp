#include "appcore/appenv.h"
#include "cloudsynctestutil.h"
#include "entities/shift.h"
#include "logcapture.h"
#include "repos/logicservice.h"
#include "services/syncdb/shared/entitiesupdater.h"
#include "tempstore.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>

using namespace cloudsynctest;

namespace {

class EntitiesUpdaterTest : public ::testing::Test
{
protected:
    EntitiesUpdaterTest()
    {
        installSchema(store);
        QObject::connect(&updater, &EntitiesUpdater::needBackSync, &updater, [this](const QJsonObject& batch) {
            QMutexLocker lock(&mutex);
            handedOn << batch;
        }, Qt::DirectConnection);
        QObject::connect(&updater, &EntitiesUpdater::generalShiftOpen, &updater, [this] {
            QMutexLocker lock(&mutex);
            shiftSignals << "open";
        }, Qt::DirectConnection);
        QObject::connect(&updater, &EntitiesUpdater::generealShiftClose, &updater, [this] {
            QMutexLocker lock(&mutex);
            shiftSignals << "close";
        }, Qt::DirectConnection);
    }

    void apply(const QJsonObject& batch)
    {
        const QFuture<void> done = updater.update(batch);
        ASSERT_TRUE(waitForFuture(done));
    }
    QVariant value(const QString& sql, const QVariantList& values = {}) const { return store.scalar(sql, values); }

    TempStore store;
    AppEnv env;
    LogicService logic{&env};
    EntitiesUpdater updater{&env, &logic};
    QMutex mutex;
    QList<QJsonObject> handedOn;
    QStringList shiftSignals;
};

QJsonObject shiftRow(const QString& uuid, qint64 updatedAt, qint64 closedAt)
{
    return QJsonObject{{"uuid", uuid},      {"type", "general"}, {"number", 12},
                       {"created_at", 100}, {"updated_at", updatedAt}, {"closed_at", closedAt}};
}

} // namespace

TEST(EntitiesUpdaterMerge, CollapsesRowsAndMergesFields)
{
    const QJsonArray collapsed = EntitiesUpdater::mergeRowsByUuid(QJsonArray{
        QJsonObject{{"uuid", "a"}, {"x", 1}, {"y", 1}},
        QJsonObject{{"uuid", "b"}, {"x", 5}},
        QJsonObject{{"uuid", "a"}, {"x", 2}, {"z", 3}},
    });
    ASSERT_EQ(collapsed.size(), 2);
    EXPECT_EQ(collapsed.at(0).toObject(), (QJsonObject{{"uuid", "a"}, {"x", 2}, {"y", 1}, {"z", 3}}));

    const QJsonObject merged = EntitiesUpdater::mergeJson(QJsonObject{{"a", 2}, {"b", QJsonValue()}, {"new", 1}},
                                                          QJsonObject{{"a", 1}, {"b", "text"}, {"c", 3}});
    EXPECT_EQ(merged, (QJsonObject{{"a", 2}, {"b", QJsonValue()}, {"c", 3}}));
}

TEST_F(EntitiesUpdaterTest, OrdersMergeOverStoredRowsUnlessTheStoredRowIsNewer)
{
    store.exec("INSERT INTO `order` (uuid, number, comment, updated_at) VALUES ('same', '1', 'stored', 100)");
    store.exec("INSERT INTO `order` (uuid, number, comment, updated_at) VALUES ('newer', '2', 'stored', 200)");

    apply({{"order", QJsonArray{
                         QJsonObject{{"uuid", "same"}, {"comment", "merged"}, {"updated_at", 100}},
                         QJsonObject{{"uuid", "newer"}, {"comment", "stale"}, {"updated_at", 150}},
                         QJsonObject{{"uuid", "fresh"}, {"number", "3"}, {"updated_at", 10}},
                         QJsonObject{{"uuid", "fresh"}, {"comment", "second change"}},
                         QJsonObject{{"comment", "no uuid"}},
                     }},
           {"menu", QJsonArray{QJsonObject{{"id", 1}}}},
           {"config", QJsonArray{QJsonObject{{"key", "sync-config"}, {"value", "{}"}}}}});

    EXPECT_EQ(value("SELECT comment FROM `order` WHERE uuid = 'same'").toString(), "merged");
    EXPECT_EQ(value("SELECT number FROM `order` WHERE uuid = 'same'").toString(), "1");
    EXPECT_EQ(value("SELECT comment FROM `order` WHERE uuid = 'newer'").toString(), "stored");
    EXPECT_EQ(value("SELECT number || '/' || comment FROM `order` WHERE uuid = 'fresh'").toString(),
              "3/second change");
    EXPECT_EQ(value("SELECT COUNT(*) FROM `order`").toInt(), 3);
    EXPECT_EQ(value("SELECT COUNT(*) FROM menu").toInt(), 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM config").toInt(), 0);
    QMutexLocker lock(&mutex);
    ASSERT_EQ(handedOn.size(), 1);
    EXPECT_TRUE(handedOn.first().contains("menu"));
}

TEST_F(EntitiesUpdaterTest, ARefusedRowIsSkippedAndTheOthersAreWritten)
{
    LogCapture log;
    apply({{"receipt_item", QJsonArray{QJsonObject{{"uuid", "good"}, {"receipt_uuid", "r"}, {"updated_at", 1}},
                                       QJsonObject{{"uuid", "bad"}, {"updated_at", 1}}}}});
    EXPECT_EQ(value("SELECT COUNT(*) FROM receipt_item WHERE uuid = 'good'").toInt(), 1);
    EXPECT_EQ(value("SELECT COUNT(*) FROM receipt_item WHERE uuid = 'bad'").toInt(), 0);
    EXPECT_EQ(log.matching("[SYNCDB] op=updateReceiptItem status=error row=\"bad\"").size(), 1)
        << log.messages().join('\n').toStdString();
}

TEST_F(EntitiesUpdaterTest, AnOlderShiftChangeIsIgnoredAndANewerOneClosesTheShift)
{
    store.exec("INSERT INTO shift (uuid, type, number, created_at, updated_at) VALUES ('s1', 'general', 12, 100, 100)");
    Shift open;
    open.uuid = "s1";
    open.type = "general";
    open.number = 12;
    open.created_at = 100;
    open.updated_at = 100;
    env.generalShift.setValue(open);

    apply({{"shift", QJsonArray{shiftRow("s1", 50, 999)}}});
    EXPECT_EQ(value("SELECT IFNULL(closed_at, 0) FROM shift WHERE uuid = 's1'").toLongLong(), 0);
    EXPECT_TRUE(env.generalShift.value().isOpen());

    apply({{"shift", QJsonArray{shiftRow("s1", 150, 999)}}});
    EXPECT_EQ(value("SELECT closed_at FROM shift WHERE uuid = 's1'").toLongLong(), 999);
    EXPECT_FALSE(env.generalShift.value().isOpen());

    apply({{"shift", QJsonArray{shiftRow("s2", 160, 0)}}});
    EXPECT_EQ(env.generalShift.value().uuid, "s2");
    QMutexLocker lock(&mutex);
    EXPECT_EQ(shiftSignals, (QStringList{"close", "open"}));
}

TEST(EntitiesUpdaterAlert, NewItemsInWorkRaiseTheKitchenFlagOnce)
{
    TempStore store;
    installSchema(store);
    qApp->setProperty("SHORT_APP_NAME", "kt");
    AppEnv env;
    qApp->setProperty("SHORT_APP_NAME", QVariant());
    EntitiesUpdater updater(&env, nullptr);
    store.exec("INSERT INTO receipt_item (uuid, receipt_uuid, in_work, updated_at) VALUES ('old', 'r', 1, 1)");

    const QFuture<void> already = updater.update(
        {{"receipt_item", QJsonArray{QJsonObject{{"uuid", "old"}, {"in_work", true}, {"updated_at", 2}}}}});
    ASSERT_TRUE(waitForFuture(already));
    EXPECT_FALSE(env.newReceiptItems.value());

    const QFuture<void> fresh = updater.update({{"receipt_item", QJsonArray{QJsonObject{
                                                    {"uuid", "new"}, {"receipt_uuid", "r"}, {"in_work", true}}}}});
    ASSERT_TRUE(waitForFuture(fresh));
    EXPECT_TRUE(env.newReceiptItems.value());
}
