/*
 * Checks how a new order gets its number, from the plain calculation up to orders created by the
 * flow. The first test feeds lists of recent numbers to numberAfter(), which needs no store. The
 * fixture tests seed orders of different shifts, ages and deletion states, choose a numbering mode
 * in the point configuration, and then either ask the flow for the next number or create orders
 * with it.
 */
#include "orderflowsfixture.h"

#include "config/pointconfig.h"
#include "flows/order/ichangeorder.h"

namespace {

TEST(OrderNumberTest, NumberAfterTheNewestOrders)
{
    struct Case {
        QStringList newest;
        bool loop;
        const char* next;
    };
    // Digits are gathered from the whole text: "12-3" counts as 123 and gives 124, and "-5" counts
    // as 5 and gives 6. Text without digits, or with a number too large, starts again at 1. In
    // loop mode 99 still gives 100, while 100 and above return to 1. For equally new orders, "1"
    // and "100" in loop mode give 2, because 1 is what follows 100.
    const Case cases[] = {
        {{}, false, "1"},
        {{"A-15"}, false, "16"},
        {{"12-3"}, false, "124"},
        {{"007"}, false, "8"},
        {{"-5"}, false, "6"},
        {{"no digits"}, false, "1"},
        {{"99999999999"}, false, "1"},
        {{"99999999999"}, true, "1"},
        {{"2147483647"}, false, "2147483648"},
        {{"99"}, true, "100"},
        {{"100"}, true, "1"},
        {{"150"}, true, "1"},
        {{"100"}, false, "101"},
        // Orders created in the same second: the end of their run decides.
        {{"6", "5"}, false, "7"},
        {{"5", "6", "9"}, false, "10"},
        {{"1", "100"}, true, "2"},
        {{"100", "99"}, true, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newest.join(QLatin1Char(' ')).toStdString() + (c.loop ? " loop" : ""));
        EXPECT_EQ(IChangeOrder::numberAfter(c.newest, c.loop), QString::fromLatin1(c.next));
    }
}

class OrderNumberingTest : public OrderFlowsTest
{
protected:
    // age is in seconds before now and decides which order counts as newest. The environment's
    // current order is left alone.
    Order seed(const QString& shiftUuid, const QString& number, qint64 age, bool deleted)
    {
        Order order;
        order.uuid = uuid();
        order.number = number;
        order.shift_uuid = shiftUuid;
        order.created_at = nowSecs() - age;
        order.updated_at = order.created_at;
        order.deleted_at = deleted ? nowSecs() - 1 : 0;
        insert(order);
        return order;
    }
    void setMode(const QString& mode)
    {
        PointConfig point;
        point.type_numbering_orders = mode;
        env->pointConfig.setValue(point);
    }
    // The number is read from the environment because the flow makes the new order current.
    QString created()
    {
        const QStringList result = run(QStringLiteral("create_order"));
        EXPECT_EQ(result, QStringList());
        return env->currentOrder.value().number;
    }
};

TEST_F(OrderNumberingTest, EveryModeWithItsEdgeValues)
{
    const QString shift = env->generalShift.value().uuid;
    const QString earlier = uuid();
    // From oldest to newest the numbers are 40, 7, 8 and 100, the last two deleted. Shift modes
    // see 7 and 8, giving 9 with the deleted one and 8 without. Point modes see all four, giving
    // 101 with deleted ones; without them 7 is newer than 40, so the answer is 8.
    seed(earlier, QStringLiteral("40"), 300, false);
    seed(shift, QStringLiteral("7"), 200, false);
    seed(shift, QStringLiteral("8"), 100, true);
    seed(earlier, QStringLiteral("100"), 50, true);

    using N = PointConfig::TypeNumberingOrders;
    struct Case {
        QString mode;
        const char* next;
    };
    const Case cases[] = {
        {N::NUMBERING_SHIFT_WITH_DELETED, "9"},
        {N::NUMBERING_SHIFT_WITHOUT_DELETED, "8"},
        {N::NUMBERING_POINT_WITH_DELETED, "101"},
        {N::NUMBERING_POINT_WITHOUT_DELETED, "8"},
        {N::NUMBERING_LOOP_100_WITH_DELETED, "1"},
        {N::NUMBERING_LOOP_100_WITHOUT_DELETED, "8"},
        {QStringLiteral("Point_Without_Deleted"), "8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode.toStdString());
        setMode(c.mode);
        std::unique_ptr<IFlow> flow(FlowFactory::create(QStringLiteral("create_order"), env.get(), services, {}));
        auto* numbering = dynamic_cast<IChangeOrder*>(flow.get());
        ASSERT_NE(numbering, nullptr);
        // Only the number is computed and the flow itself is not run, so no order is created and
        // the cases share the same four seeds. Waiting for the result keeps the raw pointer valid
        // while the pool thread uses it.
        const QString next = QtConcurrent::run([numbering] { return numbering->nextOrderNumber(); }).result();
        EXPECT_EQ(next, QString::fromLatin1(c.next));
    }
}

TEST_F(OrderNumberingTest, FirstOrderOfAShiftAndOfAnEmptyStore)
{
    EXPECT_EQ(created(), QStringLiteral("1"));
    EXPECT_EQ(created(), QStringLiteral("2"));
    // The new shift has its own uuid, so counting restarts at 1 although orders 1 and 2 are still
    // in the store.
    openShift();
    EXPECT_EQ(created(), QStringLiteral("1")); // shift_without_deleted by default
}

TEST_F(OrderNumberingTest, OrdersOfOneSecondGetConsecutiveNumbers)
{
    // Numbers are taken inside the write transaction and the newest of
    // equally new orders is the end of their run.
    setMode(PointConfig::TypeNumberingOrders::NUMBERING_POINT_WITH_DELETED);
    QStringList numbers;
    for (int i = 0; i < 12; ++i)
        numbers << created();
    // Quick creation puts several orders into the same second, where created_at cannot order them.
    // The set size reveals duplicates, and the last number, 12, reveals gaps or restarts.
    const QSet<QString> unique(numbers.begin(), numbers.end());
    EXPECT_EQ(unique.size(), numbers.size()) << numbers.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(numbers.last(), QStringLiteral("12"));
}

} // namespace
