// The split of a weighed position is searched, not stepped through: it finds
// what stepping the first quantity through the whole position finds, and a
// position of any quantity is answered at once.

#include "devices/kkt/tasks/selltaskitem.h"
#include "devices/shared/money.h"
#include "services/kkt/printkktreceipt.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>

#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <thread>

namespace {

double round2(double value)
{
    return KktPrintingShared::roundMoney(value);
}

// A quantity to millionths, as a register reads it: the double nearest to
// the decimal figure.
double millionths(double quantity)
{
    return double(std::llround(quantity * 1e6)) / 1e6;
}

// The sum a register makes of a position: the decimal quantity to millionths
// times the unit price in kopecks, to the kopeck, halves up (toward the
// greater sum).
qint64 registerSum(double quantity, qint64 price)
{
    const __int128 twice = 2 * __int128(std::llround(quantity * 1e6)) * price + 1000000;
    return qint64(twice / 2000000 - (twice % 2000000 < 0 ? 1 : 0));
}

// The split as it was made by trying every first quantity in its steps.
bool steppedSplit(const Kkt::SellTaskItem& item, Kkt::SellTaskItem* first, Kkt::SellTaskItem* second)
{
    const double price = KktPrintingShared::centsToMoney(item.price);
    const double prices[3] = {round2(price - 0.01), price, round2(price + 0.01)};
    const double quantity = item.quantity;
    const double step = quantity > 0 && quantity < 1 ? 0.01 : 0.1;
    for (double steps = step; steps < quantity; steps += step) {
        const double q1 = millionths(steps);
        const double q2 = millionths(quantity - q1);
        if (q2 <= 0)
            break;
        for (const double p1 : prices) {
            for (const double p2 : prices) {
                const int c1 = int(std::llround(p1 * 100.0));
                const int c2 = int(std::llround(p2 * 100.0));
                if (c1 < 0 || c2 < 0)
                    continue;
                if (registerSum(q1, c1) + registerSum(q2, c2) != item.amount)
                    continue;
                *first = item;
                *second = item;
                first->price = c1;
                first->quantity = q1;
                first->amount = int(registerSum(q1, c1));
                second->price = c2;
                second->quantity = q2;
                second->amount = int(registerSum(q2, c2));
                const float share = float(first->amount) / (float(first->amount) + float(second->amount));
                first->totalDiscount = int(float(item.totalDiscount) * share);
                second->totalDiscount = item.totalDiscount - first->totalDiscount;
                return true;
            }
        }
    }
    return false;
}

Kkt::SellTaskItem weighed(double quantity, int price, int amount)
{
    Kkt::SellTaskItem item;
    item.isBulk = true;
    item.quantity = quantity;
    item.price = price;
    item.amount = amount;
    item.totalDiscount = 137;
    return item;
}

std::string shown(const Kkt::SellTaskItem& item)
{
    return QStringLiteral("%1 x %2 = %3 (discount %4)")
        .arg(item.quantity, 0, 'g', 17)
        .arg(item.price)
        .arg(item.amount)
        .arg(item.totalDiscount)
        .toStdString();
}

// Quantities of a kitchen's scales and beyond (to some tonnes, where the pairs
// of two prices find the split far into the position), sums from a kopeck up,
// and unit prices as the store gives them (the sum over the quantity) and a
// few kopecks off, where often no pair fits.
TEST(WeighedSplit, FindsWhatSteppingThroughThePositionFound)
{
    const double quantities[] = {0.005, 0.01, 0.015, 0.099, 0.1, 0.123, 0.333, 0.5, 0.667, 0.999, 1.001, 1.005,
                                 1.25, 1.333, 2.345, 3.1, 4.999, 7.77, 9.95, 12.345, 25.5, 33.333, 57.123,
                                 99.99, 100.05, 101.7, 150.5, 250.125, 777.777, 1234.567, 3999.999};
    const int amounts[] = {1, 7, 99, 100, 1001, 9999, 10000, 12345, 33333, 99999, 250001, 1234567, 9876543};
    int cases = 0;
    int splits = 0;
    int farSplits = 0;
    for (const double quantity : quantities) {
        for (const int amount : amounts) {
            const int storePrice = int(std::llround(double(amount) / quantity));
            for (const int off : {0, -1, 1, -3, 5}) {
                const Kkt::SellTaskItem item = weighed(quantity, storePrice + off, amount);
                if (std::abs(item.quantity * double(item.price) - double(item.amount)) <= 1e-6)
                    continue;
                Kkt::SellTaskItem was[2];
                Kkt::SellTaskItem is[2];
                const bool wasSplit = steppedSplit(item, &was[0], &was[1]);
                const bool isSplit = Kkt::PrintKktReceipt::splitWeighed(item, &is[0], &is[1]);
                ++cases;
                SCOPED_TRACE(shown(item));
                ASSERT_EQ(isSplit, wasSplit);
                if (!wasSplit)
                    continue;
                ++splits;
                farSplits += was[0].quantity > 100 ? 1 : 0;
                for (int i = 0; i < 2; ++i) {
                    EXPECT_EQ(is[i].quantity, was[i].quantity) << i;
                    EXPECT_EQ(shown(is[i]), shown(was[i])) << i;
                }
            }
        }
    }
    // The table reaches the three outcomes: no split, an early and a far one.
    EXPECT_GT(cases - splits, 100);
    EXPECT_GT(splits, 500);
    EXPECT_GT(farSplits, 10);
}

// A register reads each quantity to millionths and makes the sum of a
// position itself. Each part of a split carries such a quantity, and its
// amount is the register's sum of it, so the register's receipt adds up to
// the position. The first quantities, sums of steps, are not those figures:
// 55 steps of 0.1 make 5.4999999999999964, and 86.91 times that rounded to
// 478.00 where the register, reading 5.5, makes 478.01 (a kopeck over the
// payment of 1604.35 for 18.457 kg).
TEST(WeighedSplit, EachSplitPositionIsWhatTheRegisterMakesOfIt)
{
    struct Case
    {
        double quantity;
        int price;
        int amount;
    };
    QList<Case> cases{{18.457, 8692, 160435}};
    // Weights of a kitchen's scales with the sums a discount leaves.
    for (int grams = 1; grams <= 25000; grams += 997) {
        const double quantity = grams / 1000.0;
        for (const int amount : {1, 99, 12345, 160435, 4707264, 99999999})
            cases.append({quantity, int(std::llround(amount / quantity)), amount});
    }
    int splits = 0;
    for (const Case& c : cases) {
        const Kkt::SellTaskItem item = weighed(c.quantity, c.price, c.amount);
        if (std::abs(item.quantity * double(item.price) - double(item.amount)) <= 1e-6)
            continue;
        Kkt::SellTaskItem parts[2];
        if (!Kkt::PrintKktReceipt::splitWeighed(item, &parts[0], &parts[1]))
            continue;
        SCOPED_TRACE(shown(item));
        ++splits;
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(shown(parts[i]));
            EXPECT_EQ(parts[i].quantity, millionths(parts[i].quantity)) << i;
            EXPECT_EQ(parts[i].amount, registerSum(parts[i].quantity, parts[i].price)) << i;
        }
        EXPECT_EQ(registerSum(parts[0].quantity, parts[0].price) + registerSum(parts[1].quantity, parts[1].price),
                  c.amount);
    }
    EXPECT_GT(splits, 50);
}

// A weighed position that a discount left at a few kopecks has a unit price
// of 0 or 0.01; its split never takes the price a kopeck below, which no
// register takes: 5.191 kg for 0.02 went as 1.5 at -0.01 and 3.691 at 0.01,
// and the sale was refused for its negative position.
TEST(WeighedSplit, NoPositionOfASplitIsPricedBelowZero)
{
    struct Case
    {
        double quantity;
        int amount;
    };
    QList<Case> cases{{5.191, 2}};
    for (const double quantity : {0.75, 1.5, 3.333, 7.77, 12.345, 25.0})
        for (const int amount : {1, 2, 3, 5, 8, 13, 21})
            cases.append({quantity, amount});
    int splits = 0;
    for (const Case& c : cases) {
        const Kkt::SellTaskItem item = weighed(c.quantity, int(std::llround(c.amount / c.quantity)), c.amount);
        if (std::abs(item.quantity * double(item.price) - double(item.amount)) <= 1e-6)
            continue;
        SCOPED_TRACE(shown(item));
        Kkt::SellTaskItem parts[2];
        if (!Kkt::PrintKktReceipt::splitWeighed(item, &parts[0], &parts[1])) {
            EXPECT_NE(c.quantity, 5.191);
            continue;
        }
        ++splits;
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(shown(parts[i]));
            EXPECT_GE(parts[i].price, 0) << i;
            EXPECT_GE(parts[i].amount, 0) << i;
            EXPECT_GE(parts[i].totalDiscount, 0) << i;
        }
        EXPECT_EQ(parts[0].amount + parts[1].amount, c.amount);
    }
    EXPECT_GT(splits, 20);
}

// The search for a position of a billion units took most of an hour, and from
// about 1e15 on, where adding the step no longer changes the first quantity,
// it never ended. Each call runs on a thread of its own; the wait for it is
// only a safety net. A split found still adds up to the position.
TEST(WeighedSplit, AnyQuantityIsAnsweredAndAFoundSplitAddsUp)
{
    struct Case
    {
        double quantity;
        int price;
        int amount;
    };
    for (const Case& c : {Case{1e9, 5, 1000000000}, Case{1e6, 100, 100000010}, Case{1e9, 1, 1000000001}, Case{1e9, 2, 1999999999},
                          Case{123456789.123, 3, 370370368}, Case{1e15, 1, 1000000}, Case{1e16, 1, 1000000},
                          Case{1e300, 100, 100}, Case{INFINITY, 100, 100}, Case{NAN, 100, 100}}) {
        SCOPED_TRACE(c.quantity);
        const Kkt::SellTaskItem item = weighed(c.quantity, c.price, c.amount);
        auto parts = std::make_shared<Kkt::SellTaskItem[]>(2);
        std::packaged_task<bool()> split(
            [item, parts] { return Kkt::PrintKktReceipt::splitWeighed(item, &parts[0], &parts[1]); });
        std::future<bool> found = split.get_future();
        std::thread(std::move(split)).detach();
        ASSERT_EQ(found.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        if (!found.get())
            continue;
        EXPECT_EQ(parts[0].amount + parts[1].amount, c.amount);
        EXPECT_DOUBLE_EQ(parts[0].quantity + parts[1].quantity, c.quantity);
        EXPECT_GT(parts[0].quantity, 0);
        EXPECT_GT(parts[1].quantity, 0);
        for (int i = 0; i < 2; ++i)
            EXPECT_LE(std::abs(parts[i].price - c.price), 1) << i;
    }
}

} // namespace
