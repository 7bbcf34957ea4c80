#include "devices/shared/rowuuid.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QSet>
#include <QStringList>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

using KktPrintingShared::newRowUuid;

namespace {

// The milliseconds a key's first 48 bits tell.
qint64 millisecondsOf(const QString& key)
{
    return QString(key.left(8) + key.mid(9, 4)).toLongLong(nullptr, 16);
}

} // namespace

TEST(RowUuid, KeysAreVersion7UuidsOfTheirTimeInTheOrderTheyWereMade)
{
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    QStringList keys;
    for (int i = 0; i < 2000; ++i)
        keys << newRowUuid();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    for (const QString& key : std::as_const(keys)) {
        ASSERT_EQ(key.size(), 36) << key.toStdString();
        EXPECT_FALSE(QUuid::fromString(key).isNull()) << key.toStdString();
        EXPECT_EQ(key, key.toLower()) << key.toStdString();
        EXPECT_EQ(key.at(14), QLatin1Char('7')) << "version: " << key.toStdString();
        EXPECT_TRUE(QStringLiteral("89ab").contains(key.at(19))) << "variant: " << key.toStdString();
        // Keys made faster than one a tick (1/4096 ms) count on ahead of
        // the clock by a tick each: a few milliseconds at most here.
        EXPECT_GE(millisecondsOf(key), before) << key.toStdString();
        EXPECT_LE(millisecondsOf(key), after + 100) << key.toStdString();
    }
    // Made faster than one a millisecond, they still sort as they were made.
    EXPECT_TRUE(std::is_sorted(keys.cbegin(), keys.cend()));
    EXPECT_EQ(QSet<QString>(keys.cbegin(), keys.cend()).size(), keys.size());
}

TEST(RowUuid, ThreadsMakingKeysAtOnceNeverShareOne)
{
    constexpr int Threads = 4;
    constexpr int Each = 5000;
    QList<QFuture<QStringList>> made;
    for (int t = 0; t < Threads; ++t)
        made << QtConcurrent::run([] {
            QStringList keys;
            for (int i = 0; i < Each; ++i)
                keys << newRowUuid();
            return keys;
        });
    QSet<QString> all;
    for (QFuture<QStringList>& future : made) {
        const QStringList keys = future.result();
        EXPECT_TRUE(std::is_sorted(keys.cbegin(), keys.cend()));
        for (const QString& key : keys)
            all.insert(key);
    }
    EXPECT_EQ(all.size(), Threads * Each);
}
