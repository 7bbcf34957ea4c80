#include "repos/devicerowreader.h"

#include "exceptions/dbexception.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPromise>
#include <QSqlError>
#include <QStringList>

#include <memory>
#include <vector>

namespace {

// Loads whose reads the test ends itself, in any order; a read's rows are
// its own number.
class DeviceRowReaderTest : public ::testing::Test
{
protected:
    struct Load
    {
        std::unique_ptr<QPromise<QList<int>>> read = std::make_unique<QPromise<QList<int>>>();
        QFuture<void> done;
    };

    // Asks for `count` loads, one after the other.
    void ask(int count)
    {
        for (int i = 0; i < count; ++i) {
            Load load;
            load.read->start();
            load.done = reader.load<int>(&list, load.read->future(),
                                         [this](const QList<int>& rows) { handedOver.append(rows); });
            loads.push_back(std::move(load));
        }
    }
    // The read of load `number` (1-based) ends with its rows, or fails.
    void end(int number, bool fail = false)
    {
        QPromise<QList<int>>& read = *loads.at(std::size_t(number - 1)).read;
        if (fail)
            read.setException(DBException(QSqlError(QStringLiteral("driver"), QStringLiteral("disk I/O error"))));
        else
            read.addResult(QList<int>{number});
        read.finish();
        QCoreApplication::processEvents();
        ASSERT_TRUE(loads.at(std::size_t(number - 1)).done.isFinished());
    }

    QObject list;
    DeviceRowReader reader;
    std::vector<Load> loads;
    QList<int> handedOver;
};

} // namespace

// Whatever the order the reads end in, the list is handed the loads in the
// order they were asked for, skipping each that ends after a later one: it
// never goes back to older rows, and it ends with the last one asked for.
TEST_F(DeviceRowReaderTest, ALoadThatEndsAfterALaterOneIsDropped)
{
    const struct
    {
        QList<int> ending;
        QList<int> handed;
    } cases[] = {
        {{1, 2}, {1, 2}},
        {{2, 1}, {2}},
        {{1, 2, 3}, {1, 2, 3}},
        {{3, 1, 2}, {3}},
        {{2, 3, 1}, {2, 3}},
        {{1, 3, 2}, {1, 3}},
        {{2, 1, 3}, {2, 3}},
    };
    for (const auto& c : cases) {
        QStringList ending;
        for (int number : c.ending)
            ending << QString::number(number);
        SCOPED_TRACE("ending in the order " + ending.join(QLatin1Char(' ')).toStdString());
        DeviceRowReader fresh;
        std::swap(reader, fresh);
        loads.clear();
        handedOver.clear();
        ask(int(c.ending.size()));
        for (int number : c.ending)
            end(number);
        EXPECT_EQ(handedOver, c.handed);
    }
}

// A failed read fails its own future and hands nothing over; it holds back
// neither an earlier load that ends after it nor a later one.
TEST_F(DeviceRowReaderTest, AFailedReadIsItsOwnLoadsFailureOnly)
{
    ask(3);
    end(2, true);
    end(1);
    EXPECT_THROW(loads[1].done.waitForFinished(), DBException);
    EXPECT_EQ(handedOver, QList<int>{1});
    end(3);
    EXPECT_EQ(handedOver, QList<int>({1, 3}));
    loads[2].done.waitForFinished(); // no failure
}

// Once the list is gone, nothing is handed over, and the load still ends.
TEST_F(DeviceRowReaderTest, NothingIsHandedToAListThatIsGone)
{
    auto gone = std::make_unique<QObject>();
    QPromise<QList<int>> read;
    read.start();
    QFuture<void> done = reader.load<int>(gone.get(), read.future(), [this](const QList<int>& rows) { handedOver.append(rows); });
    gone.reset();
    read.addResult(QList<int>{1});
    read.finish();
    QCoreApplication::processEvents();
    EXPECT_TRUE(done.isFinished());
    EXPECT_TRUE(handedOver.isEmpty());
}

// A write the list took in itself (a register saved, then added to the list)
// is never undone by a load that may have read the store before it: each
// load not handed over by then is dropped, and one new load is asked for,
// which reads after the write. With no load running, none is asked for.
TEST_F(DeviceRowReaderTest, AnOwnWriteDropsTheLoadsStillRunningAndAsksForANewOne)
{
    const struct
    {
        int asked;          // loads asked for before the write
        QList<int> before;  // of them, those ending before it, in this order
        QList<int> handed;  // what the list is handed in all
        int reloads;
    } cases[] = {
        {0, {}, {}, 0},
        {1, {1}, {1}, 0},
        {1, {}, {2}, 1},
        {2, {1}, {1, 3}, 1},
        {2, {2}, {2}, 0},
        {3, {}, {4}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.asked << " loads asked, " << c.before.size() << " ended before the write");
        DeviceRowReader fresh;
        std::swap(reader, fresh);
        loads.clear();
        handedOver.clear();
        ask(c.asked);
        for (int number : c.before)
            end(number);
        int reloads = 0;
        reader.wrote([&] {
            ++reloads;
            ask(1);
        });
        EXPECT_EQ(reloads, c.reloads);
        // Every load still running ends now, the new one last.
        for (int number = 1; number <= int(loads.size()); ++number) {
            if (!c.before.contains(number))
                end(number);
        }
        EXPECT_EQ(handedOver, c.handed);
    }
}
