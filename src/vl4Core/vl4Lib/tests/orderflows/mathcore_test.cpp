/*
 * Checks the rounding of money and the way discounts are spread over the items of a receipt and
 * their modifiers. Amounts are whole kopecks, quantities are turned into millionths, and percents
 * are given in hundredths, so 1000 means 10 %. The spreading tests build an order in memory, pass
 * it to `math->recalculate` and compare the content it returns, while menu caps and discount lists
 * come from the store through models that have to be reloaded first. Further tests cover a
 * client's discount by amount spent, the merging of several rows' discounts into one, and the
 * lists of discounts that follow a schedule and a replaceable clock.
 */
#include "orderflowsfixture.h"

#include "flows/receiptitem/ichangereceiptitem.h"
#include "services/mathcore/discountreceiptitemviewmodel.h"
#include "services/mathcore/discountreceiptviewmodel.h"
#include "services/mathcore/money.h"

#include <limits>

namespace {

// `times` multiplies an amount by a quantity and `divide` divides by it, both with ties going up.
// Dividing by a zero quantity gives 0 instead of failing, so a caller that needs to tell that case
// apart has to test the quantity itself.
TEST(MoneyTest, HalfUpArithmetic)
{
    struct Case {
        qint64 amount;
        double quantity;
        qint64 times;
        qint64 divide;
    };
    const Case cases[] = {
        {100, 0.333, 33, 300},   // 33.3 → 33; 300.3 → 300
        {150, 0.333, 50, 450},   // 49.95 → 50; 450.45 → 450
        {5, 0.5, 3, 10},         // 2.5 → 3
        {1, 3.0, 3, 0},          // 0.333 → 0
        {2, 3.0, 6, 1},          // 0.667 → 1
        {-5, 0.5, -2, -10},      // -2.5 → -2 (half up)
        {100, 0.0, 0, 0},        // no division by zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(Money::times(c.amount, c.quantity), c.times);
        EXPECT_EQ(Money::divide(c.amount, c.quantity), c.divide);
    }
    // Quantities beyond any real one are held at a bound: a huge quantity
    // never turns into a negative or wrapped amount.
    const qint64 bound = qint64(1) << 61;
    // In millionths 1e13 becomes 1e19, beyond the bound of 2^61 (about 2.3e18), while 2e12 becomes
    // 2e18 and still fits.
    for (const double huge : {1e13, 1e19, 1e300}) {
        SCOPED_TRACE(huge);
        EXPECT_EQ(Money::scaledQuantity(huge), bound);
        EXPECT_EQ(Money::scaledQuantity(-huge), -bound);
        EXPECT_FALSE(Money::isZeroQuantity(huge));
        // The sign is what matters here: a wrapped product could turn a large charge into a
        // refund.
        EXPECT_GT(Money::times(100, huge), 0);
        EXPECT_LT(Money::times(100, -huge), 0);
        // Dividing by a held quantity is still sound: 100 over about 2.3e12 units rounds to 0.
        EXPECT_EQ(Money::divide(100, huge), 0);
    }
    EXPECT_EQ(Money::scaledQuantity(2e12), qint64(2e18)); // still exact below the bound
    EXPECT_EQ(Money::hundredthsOfPercent(1e300), bound);
    EXPECT_EQ(Money::hundredthsOfPercent(-1e300), -bound);
    // The second argument is in hundredths of a percent: 10 % of 999 is 99.9, which rounds to 100.
    EXPECT_EQ(Money::percentOf(999, 1000), 100);
    EXPECT_EQ(Money::percentOf(333, 1000), 33);
    EXPECT_EQ(Money::percentOf(245, 1000), 25); // 24.5
    EXPECT_EQ(Money::hundredthsOfPercent(20.0), 2000);
    // An amount that does not fit an int field throws instead of being cut to its low bits, which
    // for 2^40 would be 0.
    EXPECT_THROW(Money::toField(qint64(1) << 40), AppException);
}

// Half up means toward the greater value on a tie, whatever the signs of the
// operands, and quantities go to millionths the same way; what no qint64
// holds is held at its bound, never wrapped.
TEST(MoneyTest, SignsTiesAndBounds)
{
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    struct Case {
        const char* what;
        qint64 got;
        qint64 want;
    };
    const Case cases[] = {
        {"1.005 kg in millionths (1004999.9999999999)", Money::scaledQuantity(1.005), 1005000},
        {"half a millionth goes up", Money::scaledQuantity(0.0000005), 1},
        {"minus half a millionth goes up to 0", Money::scaledQuantity(-0.0000005), 0},
        {"-0.3 in millionths", Money::scaledQuantity(-0.3), -300000},
        {"100 x -0.015 = -1.5", Money::times(100, -0.015), -1},
        {"100 / -0.5", Money::divide(100, -0.5), -200},
        {"100 / -0.3 = -333.3", Money::divide(100, -0.3), -333},
        {"-100 / 0.3 = -333.3", Money::divide(-100, 0.3), -333},
        {"-5 / 2 = -2.5", Money::divRoundHalfUp(-5, 2), -2},
        {"7 / 2 = 3.5", Money::divRoundHalfUp(7, 2), 4},
        {"1 / -3", Money::divRoundHalfUp(1, -3), 0},
        {"2 / -3", Money::divRoundHalfUp(2, -3), -1},
        {"5 / 0", Money::divRoundHalfUp(5, 0), 0},
        {"7 / 2 truncated", Money::divTruncate(7, 2), 3},
        {"-7 / 2 truncated", Money::divTruncate(-7, 2), -3},
        {"100 x 2 / 3 truncated", Money::mulDivTruncate(100, 2, 3), 66},
        {"-100 x 2 / 3 truncated", Money::mulDivTruncate(-100, 2, 3), -66},
        {"100 x 2 / 3 half up", Money::mulDivRoundHalfUp(100, 2, 3), 67},
        {"1 x 1 / -2 = -0.5", Money::mulDivRoundHalfUp(1, 1, -2), 0},
        {"max x 1000 / 1000: no overflow inside", Money::mulDivTruncate(max, 1000, 1000), max},
        {"max x 1e13 is held", Money::times(max, 1e13), max},
        {"min x 1e13 is held", Money::times(min, 1e13), min},
        {"4.35 % (434.99999999999994)", Money::hundredthsOfPercent(4.35), 435},
        {"-24.5 is -24", Money::percentOf(-245, 1000), -24},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
    // The range of an int is inclusive at both ends; one step beyond either end no longer fits.
    EXPECT_TRUE(Money::fits(std::numeric_limits<int>::max()));
    EXPECT_TRUE(Money::fits(std::numeric_limits<int>::min()));
    EXPECT_FALSE(Money::fits(qint64(std::numeric_limits<int>::max()) + 1));
    EXPECT_FALSE(Money::fits(qint64(std::numeric_limits<int>::min()) - 1));
    EXPECT_EQ(Money::toField(std::numeric_limits<int>::max()), std::numeric_limits<int>::max());
}

// Builds receipts in memory, so the expected figures depend on the items, the discount and the
// menu caps and not on rows written by flows.
class MathCoreTest : public OrderFlowsTest
{
protected:
    // Hides the fixture's `item`, which reads a row by uuid; inside this class the name builds a
    // new row instead. The stamp 11 in `updated_at` is a marker: a row that still has it after a
    // recalculation was left alone, and a changed one has a greater value.
    static ReceiptItem item(const QString& id, int price, double quantity = 1.0, const QString& receipt = "r1")
    {
        ReceiptItem row;
        row.uuid = id;
        row.receipt_uuid = receipt;
        row.menu_id = 1;
        row.menu_price = price;
        row.price = price;
        // Price times quantity rounded half up, then checked to fit the field, so test data too
        // large for an int throws here.
        row.total = Money::toField(Money::times(price, quantity));
        row.quantity = quantity;
        row.updated_at = 11;
        return row;
    }
    // One order with one receipt, "r1", which is the default receipt of `item`. The meaning of
    // `value` follows the type: hundredths of a percent for "percent", kopecks for "sum"; the
    // other field is set to 0.
    OrderContentWithKey content(const QList<ReceiptItem>& items, const QString& type, int value, int level)
    {
        OrderContentWithKey c;
        c.order.uuid = QStringLiteral("o1");
        Receipt receipt;
        receipt.uuid = QStringLiteral("r1");
        receipt.order_uuid = QStringLiteral("o1");
        c.receipts << receipt;
        c.items = items;
        c.discount.calcType = type;
        c.discount.percent = type == QLatin1String("percent") ? value : 0;
        c.discount.sum = type == QLatin1String("percent") ? 0 : value;
        c.discount.level = level;
        return c;
    }
    // Takes a pointer to a member so that one helper can compare any int column of all items, in
    // their order.
    static QList<int> field(const OrderContent& c, int ReceiptItem::*member)
    {
        QList<int> values;
        for (const ReceiptItem& row : c.items)
            values << row.*member;
        return values;
    }
};

// Shares are rounded down to whole kopecks and what is left goes one kopeck at a time from the
// first item on. 100 over three equal bases is 33 each with 1 left, hence 34, 33, 33. 10 % of 999
// is 99.9, so 100 is spread the same way. No item goes below zero: a sum of 10 over three items of
// 1 takes 1 from each and drops the rest.
TEST_F(MathCoreTest, ReceiptLevelSharesAndRemainders)
{
    struct Case {
        const char* name;
        QList<int> prices;
        QString type;
        int value;
        QList<int> discounts;
        QList<int> totals;
    };
    const Case cases[] = {
        {"sum 100 over three equal bases", {100, 100, 100}, "sum", 100, {34, 33, 33}, {66, 67, 67}},
        {"10 % over three bases of 333", {333, 333, 333}, "percent", 1000, {34, 33, 33}, {299, 300, 300}},
        {"remainder larger than the items", {1, 1, 1}, "sum", 10, {1, 1, 1}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<ReceiptItem> items;
        for (int i = 0; i < c.prices.size(); ++i)
            items << item(QStringLiteral("i%1").arg(i), c.prices.at(i));
        const OrderContent result = math->recalculate(content(items, c.type, c.value, AppliedDiscount::ReceiptLevel));
        EXPECT_EQ(field(result, &ReceiptItem::discount_receipt), c.discounts);
        EXPECT_EQ(field(result, &ReceiptItem::total), c.totals);
    }

    const OrderContent sum = math->recalculate(content({item("a", 100), item("b", 100), item("c", 100)}, "sum", 100,
                                                       AppliedDiscount::ReceiptLevel));
    // The receipt has the amount actually taken, and both the receipt and the order keep the sum
    // that was asked for.
    EXPECT_EQ(sum.receipts.first().discount_amount, 100);
    EXPECT_EQ(sum.receipts.first().discount_base_sum, 100);
    EXPECT_EQ(sum.order.discount_base_sum, 100);
    // A changed field is marked and the stamp moves on; both have to happen for the change to be
    // told from an untouched row.
    EXPECT_TRUE(sum.items.first().isChanged("discount_receipt"));
    EXPECT_GT(sum.items.first().updated_at, 11);
}

TEST_F(MathCoreTest, MenuCapDeletedItemsAndZeroBases)
{
    addMenu(1, 1000, {{"max_discount_percent", 20.0}});
    addMenu(2, 1000, {{"max_discount_percent", 0.0}});
    // The caps were just written to the store, so the model has to finish reloading before the
    // first recalculation can see them.
    waitFor(env->menuModel.update());

    // 20 % allowed on a base of 1000 with a share of 300: 200 and 800.
    OrderContent capped = math->recalculate(content({item("a", 1000)}, "sum", 300, AppliedDiscount::ReceiptLevel));
    EXPECT_EQ(capped.items.first().discount_receipt, 200);
    EXPECT_EQ(capped.items.first().total, 800);

    // An item discount above the cap makes the receipt share negative.
    ReceiptItem discounted = item("b", 1000);
    discounted.discount_amount = 300;
    // The cap of 20 % on 1000 allows 200 in all and the item already has 300, so the receipt's
    // share is 200 - 300 = -100. The total comes to 1000 - 300 + 100 = 800, the same as with the
    // cap alone.
    capped = math->recalculate(content({discounted}, "sum", 100, AppliedDiscount::ReceiptLevel));
    EXPECT_EQ(capped.items.first().discount_receipt, -100);
    EXPECT_EQ(capped.items.first().total, 800);

    // A listed position with 0 % allows nothing; an unlisted one 100 %.
    ReceiptItem none = item("c", 1000);
    none.menu_id = 2;
    ReceiptItem unlisted = item("d", 1000);
    unlisted.menu_id = 99;
    // 50 % of both bases is 500 each. The position that allows nothing loses its 500, and that
    // part is not moved to the other item.
    capped = math->recalculate(content({none, unlisted}, "percent", 5000, AppliedDiscount::ReceiptLevel));
    EXPECT_EQ(field(capped, &ReceiptItem::discount_receipt), QList<int>({0, 500}));

    // Deleted items keep every field.
    ReceiptItem deleted = item("e", 1000);
    deleted.deleted_at = 5;
    // The deleted item takes no part and keeps its old stamp, while the live one after it gets the
    // whole 100.
    const OrderContent withDeleted =
        math->recalculate(content({deleted, item("f", 1000)}, "sum", 100, AppliedDiscount::ItemLevel));
    EXPECT_EQ(withDeleted.items.first().discount_amount, 0);
    EXPECT_EQ(withDeleted.items.first().updated_at, 11);
    EXPECT_EQ(withDeleted.items.last().discount_amount, 100);
    EXPECT_EQ(withDeleted.items.last().discount_base_sum, 100);

    // Zero bases: nothing changes, not even updated_at.
    const OrderContent zero =
        math->recalculate(content({item("g", 0), item("h", 0)}, "sum", 100, AppliedDiscount::ReceiptLevel));
    EXPECT_EQ(zero.items.first().updated_at, 11);
    // An empty mask means no field counts as changed, so a discount over free items gives nothing
    // to write.
    EXPECT_EQ(zero.items.first().changeMask, 0u);
    EXPECT_EQ(zero.receipts.first().updated_at, 0);
}

// The item's figures include its modifiers: 10 % of 300 is 30, the total is 270 and the price of
// one is 270 / 2 = 135. The modifier's 10 is a part of those 30 and not an addition to them, so
// adding the two up would count it twice.
TEST_F(MathCoreTest, ModifiersCarryTheirPartOfTheItemDiscount)
{
    ReceiptItem owner = item("a", 100, 2.0); // gross 200
    owner.is_recipe_change = true;
    ReceiptItemRecipeChange modifier;
    modifier.uuid = QStringLiteral("m1");
    modifier.receipt_item_uuid = owner.uuid;
    modifier.price = 50;
    modifier.quantity = 2.0;
    modifier.total = 100; // base 300 in all
    OrderContentWithKey c = content({owner}, "percent", 1000, AppliedDiscount::ReceiptLevel);
    c.recipeChanges << modifier;
    const OrderContent result = math->recalculate(c);
    EXPECT_EQ(result.items.first().discount_receipt, 30);
    EXPECT_EQ(result.items.first().total, 270);
    EXPECT_EQ(result.items.first().price, 135);
    EXPECT_EQ(result.recipeChanges.first().discount_receipt_amount, 10);
    EXPECT_EQ(result.recipeChanges.first().total, 90);
    EXPECT_EQ(result.recipeChanges.first().price, 45);
}

// What each item of a receipt is charged once a discount is spread: the
// discount of every item and its total, to the kopeck.
TEST_F(MathCoreTest, EachItemsDiscountAndTotalToTheKopeck)
{
    // 4.35 has no exact double and times 100 comes out just under 435; truncating it would allow
    // 434 on this item instead of the 435 expected below.
    addMenu(3, 10000, {{"max_discount_percent", 4.35}});
    addMenu(4, 1000, {{"max_discount_percent", 20.0}});
    waitFor(env->menuModel.update());
    // The two discount fields are what the item already has before the recalculation, so that a
    // cap can be tested against a discount of the other level.
    struct Line {
        int price;
        double quantity;
        int menuId;
        int discountAmount;
        int discountReceipt;
    };
    struct Case {
        const char* name;
        QList<Line> lines;
        QString type;
        int value;
        int level;
        QList<int> discounts; // discount_receipt at the receipt level, discount_amount at the item level
        QList<int> totals;
    };
    // Worked through: 200 over three is 66 each with 2 left, so two items get 67. 100 over bases
    // of 1500 and 500 splits into 75 and 25. At the item level a sum is not shared out but taken
    // from each item. In the last case the cap allows 200, of which the receipt share has used
    // 150, so 50 of the 100 asked for remains.
    const Case cases[] = {
        {"sum 200 over three equal bases: the remainder to the first ones",
         {{100, 1, 1, 0, 0}, {100, 1, 1, 0, 0}, {100, 1, 1, 0, 0}}, "sum", 200, AppliedDiscount::ReceiptLevel,
         {67, 67, 66}, {33, 33, 34}},
        {"sum 100 over 1.5 kg and two pieces", {{1000, 1.5, 1, 0, 0}, {250, 2, 1, 0, 0}}, "sum", 100,
         AppliedDiscount::ReceiptLevel, {75, 25}, {1425, 475}},
        {"a cap of 4.35 % allows 4.35 of 100.00", {{10000, 1, 3, 0, 0}}, "percent", 1000,
         AppliedDiscount::ReceiptLevel, {435}, {9565}},
        {"an item sum goes whole to every item", {{1000, 1, 1, 0, 0}, {500, 1, 1, 0, 0}}, "sum", 100,
         AppliedDiscount::ItemLevel, {100, 100}, {900, 400}},
        {"an item discount under a cap of 20 % with a receipt share of 150", {{1000, 1, 4, 0, 150}}, "sum", 100,
         AppliedDiscount::ItemLevel, {50}, {950}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<ReceiptItem> items;
        for (int i = 0; i < c.lines.size(); ++i) {
            const Line& line = c.lines.at(i);
            ReceiptItem row = item(QStringLiteral("i%1").arg(i), line.price, line.quantity);
            row.menu_id = line.menuId;
            row.discount_amount = line.discountAmount;
            row.discount_receipt = line.discountReceipt;
            items << row;
        }
        const OrderContent result = math->recalculate(content(items, c.type, c.value, c.level));
        const bool receiptLevel = c.level == AppliedDiscount::ReceiptLevel;
        // The two levels write to different fields, so the level of the case decides which one is
        // compared.
        EXPECT_EQ(field(result, receiptLevel ? &ReceiptItem::discount_receipt : &ReceiptItem::discount_amount),
                  c.discounts);
        EXPECT_EQ(field(result, &ReceiptItem::total), c.totals);
    }
}

// A modifier carries its part of its item's discount, rounded half up, and a
// discount applied again (each change of the order applies it anew) leaves
// the modifier where the first one left it.
TEST_F(MathCoreTest, ModifierPartsRoundHalfUpAndStayWhenDiscountedAgain)
{
    struct Case {
        const char* name;
        QString type;
        int value;
        int level;
        int itemDiscount;
        int itemTotal;
        int modifierDiscount;
        int modifierTotal;
    };
    // An item of 1.00 with a modifier of 0.50, under the discount given.
    const auto withModifier = [this](const QString& type, int value, int level) {
        ReceiptItem owner = item("a", 100);
        owner.is_recipe_change = true;
        ReceiptItemRecipeChange modifier;
        modifier.uuid = QStringLiteral("m1");
        modifier.receipt_item_uuid = owner.uuid;
        modifier.price = 50;
        modifier.quantity = 1.0;
        modifier.total = 50;
        // The local variable has the name of the method, so the call needs `this->` to reach the
        // helper.
        OrderContentWithKey content = this->content({owner}, type, value, level);
        content.recipeChanges << modifier;
        return content;
    };
    const Case cases[] = {
        {"receipt sum 1.01: 0.50 x 101 / 150 = 0.3367", "sum", 101, AppliedDiscount::ReceiptLevel, 101, 49, 34, 16},
        {"receipt 10 %", "percent", 1000, AppliedDiscount::ReceiptLevel, 15, 135, 5, 45},
        {"item 10 %", "percent", 1000, AppliedDiscount::ItemLevel, 15, 135, 5, 45},
        {"item sum 1.01", "sum", 101, AppliedDiscount::ItemLevel, 101, 49, 34, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrderContentWithKey first = withModifier(c.type, c.value, c.level);
        const OrderContent once = math->recalculate(first);
        // The second pass gets the items and modifiers as the first one left them, with the same
        // order, receipt and discount. After the sum of 1.01 the modifier comes in with a total of
        // 16 and a discount of 34; working from the reduced 16 would give other figures than the
        // 34 and 16 expected of both passes.
        OrderContentWithKey again = first;
        again.items = once.items;
        again.recipeChanges = once.recipeChanges;
        const OrderContent twice = math->recalculate(again);
        for (const OrderContent* result : {&once, &twice}) {
            const ReceiptItem& row = result->items.first();
            const ReceiptItemRecipeChange& change = result->recipeChanges.first();
            const bool receiptLevel = c.level == AppliedDiscount::ReceiptLevel;
            EXPECT_EQ(receiptLevel ? row.discount_receipt : row.discount_amount, c.itemDiscount);
            EXPECT_EQ(row.total, c.itemTotal);
            EXPECT_EQ(receiptLevel ? change.discount_receipt_amount : change.discount_amount, c.modifierDiscount);
            EXPECT_EQ(change.total, c.modifierTotal);
            EXPECT_EQ(change.price, c.modifierTotal);
        }
    }

    // An item discount of 10 % (0.15, 0.05 of it the modifier's), then a
    // receipt sum of 1.00 over the 1.35 left: the modifier's part is that of
    // its 0.45 left, 0.45 x 100 / 135 = 0.3333.
    OrderContentWithKey itemLevel = withModifier("percent", 1000, AppliedDiscount::ItemLevel);
    const OrderContent discounted = math->recalculate(itemLevel);
    // A new receipt with a receipt-level discount, where the items and modifiers still carry their
    // item-level discounts; this shows that the two levels add up and do not replace each other.
    OrderContentWithKey receiptLevel = content(discounted.items, "sum", 100, AppliedDiscount::ReceiptLevel);
    receiptLevel.recipeChanges = discounted.recipeChanges;
    const OrderContent both = math->recalculate(receiptLevel);
    EXPECT_EQ(both.items.first().discount_amount, 15);
    EXPECT_EQ(both.items.first().discount_receipt, 100);
    // 150 - 15 - 100 = 35, the modifier's 50 - 5 - 33 = 12 included.
    EXPECT_EQ(both.items.first().total, 35);
    EXPECT_EQ(both.recipeChanges.first().discount_amount, 5);
    EXPECT_EQ(both.recipeChanges.first().discount_receipt_amount, 33);
    EXPECT_EQ(both.recipeChanges.first().total, 12);
}

// With steps, the percent is that of the highest step whose `up_amount` the client's spending
// exceeds, and the discount's own percent applies below the first step. The comparison is strict:
// 5000 spent is over 1000 but not over 5000 and gives 700, 5001 gives 900, and exactly 1000 still
// gives the plain 500.
TEST_F(MathCoreTest, ClientDiscount)
{
    insertRow(QStringLiteral("discount"), {{"id", 4}, {"type", "client_simple"}, {"name", "d"}, {"percent", 500},
                                           {"sum", 0}, {"entity", "e"}, {"entity_io_type", "t"}, {"calc_type", "percent"},
                                           {"is_active", 1}, {"is_steps", 1}});
    // A discount that is not of the client type: a client tied to it gets 0 however much was
    // spent.
    insertRow(QStringLiteral("discount"), {{"id", 5}, {"type", "simple"}, {"name", "s"}, {"percent", 900}, {"sum", 0},
                                           {"entity", "e"}, {"entity_io_type", "t"}, {"calc_type", "percent"},
                                           {"is_active", 1}});
    insertRow(QStringLiteral("discount_step"), {{"id", 1}, {"discount_id", 4}, {"percent", 700}, {"up_amount", 1000}});
    insertRow(QStringLiteral("discount_step"), {{"id", 2}, {"discount_id", 4}, {"percent", 900}, {"up_amount", 5000}});
    struct Case {
        const char* uuid;
        int discountId;
        int spent;
        int percent;
    };
    const Case cases[] = {
        {"c1", 4, 5000, 700}, {"c2", 4, 5001, 900}, {"c3", 4, 1000, 500}, {"c4", 5, 9000, 0}, {"c5", 0, 0, 0},
    };
    for (const Case& c : cases) {
        insertRow(QStringLiteral("client"), {{"uuid", c.uuid}, {"is_active", 1}, {"is_male", 1},
                                             {"discount_id", c.discountId}, {"total_spent", c.spent}});
        EXPECT_EQ(math->applyClientDiscount(QString::fromLatin1(c.uuid)), c.percent) << c.uuid;
    }
    // No client and an unknown client give 0 rather than an error, so the caller needs no check of
    // its own.
    EXPECT_EQ(math->applyClientDiscount(QString()), 0);
    EXPECT_EQ(math->applyClientDiscount(QStringLiteral("nobody")), 0);
}

// A flow whose base steps are used directly.
class AggregatingFlow : public IChangeReceiptItem
{
public:
    AggregatingFlow(AppEnv* env, const AppServices& services)
        : IChangeReceiptItem(env, services, {}, QString(), VL_FLOW_LOG("[FLOW][TEST] status=error msg="))
    {
    }
    // Satisfies the interface; the test calls the aggregation steps directly and never runs the
    // flow.
    QFuture<QList<QJSValue>> run() override { return {}; }
};

TEST_F(MathCoreTest, DiscountAggregation)
{
    AggregatingFlow flow(env.get(), services);
    // Each row gets a uuid of its own, so equal discounts still count as separate items in the
    // average.
    auto group = [](double percent, int sum) {
        ReceiptItem row = item(QUuid::createUuid().toString(), 100);
        row.discount_base_percent = percent;
        row.discount_base_sum = sum;
        return row;
    };
    AppliedDiscount found = flow.itemDiscount({group(1500, 0), group(1000, 0), group(1000, 0)}, 1, 0);
    EXPECT_EQ(found.calcType, QStringLiteral("percent"));
    // (1500 + 1000 + 1000) / 3 is 1166.67, cut to 1166: the average of percents is truncated,
    // unlike money, which rounds half up.
    EXPECT_EQ(found.percent, 1166);
    EXPECT_EQ(found.level, AppliedDiscount::ItemLevel);
    // A row without a discount counts in the average, so 1000 and 0 give 500.
    EXPECT_EQ(flow.itemDiscount({group(1000, 0), group(0, 0)}, 1, 0).percent, 500);
    found = flow.itemDiscount({group(0, 400), group(0, 100)}, 1, 0);
    EXPECT_EQ(found.calcType, QStringLiteral("sum"));
    // Sums are added, not averaged: 400 + 100.
    EXPECT_EQ(found.sum, 500);
    EXPECT_TRUE(flow.itemDiscount({group(0, 0)}, 1, 0).isEmpty());
    // Rows built by `item` have menu position 1, so asking for position 2 finds nothing to take a
    // discount from.
    EXPECT_TRUE(flow.itemDiscount({group(1000, 0)}, 2, 0).isEmpty());
    // A stored percent that is no number or beyond an int (a broken row) is
    // no percent: the items' sums still count.
    for (const double broken : {std::nan(""), HUGE_VAL, 1e300, 4294967301.0, -4294967301.0}) {
        SCOPED_TRACE(broken);
        EXPECT_TRUE(flow.itemDiscount({group(broken, 0)}, 1, 0).isEmpty());
        found = flow.itemDiscount({group(broken, 300)}, 1, 0);
        EXPECT_EQ(found.calcType, QStringLiteral("sum"));
        EXPECT_EQ(found.sum, 300);
    }

    Receipt percent;
    percent.discount_base_percent = 1000;
    Receipt sum;
    sum.discount_base_sum = 300;
    found = flow.receiptDiscount({percent, sum});
    EXPECT_EQ(found.calcType, QStringLiteral("percent"));
    // A percent on one receipt wins over a sum on the other: the 300 is left out, and the receipt
    // without a percent still halves the average, 1000 / 2.
    EXPECT_EQ(found.percent, 500);
    EXPECT_EQ(found.level, AppliedDiscount::ReceiptLevel);
}

TEST_F(MathCoreTest, DiscountViewModels)
{
    // Discounts that differ in just the properties the lists filter by. A `deletedAt` of 0 is
    // stored as NULL, the mark of a live row.
    auto discount = [this](int id, const char* type, const char* forEntity, qint64 deletedAt, const char* schedule) {
        insertRow(QStringLiteral("discount"),
                  {{"id", id}, {"type", type}, {"name", QStringLiteral("d%1").arg(id)}, {"percent", 100}, {"sum", 0},
                   {"entity", "e"}, {"entity_io_type", "t"}, {"calc_type", "percent"}, {"for", forEntity},
                   {"is_active", 1}, {"deleted_at", deletedAt ? QVariant(deletedAt) : QVariant()},
                   {"schedule", schedule}});
    };
    discount(1, "simple", "receipt_item", 0, "");
    discount(2, "simple", "receipt", 0, "");
    discount(3, "client_simple", "receipt", 0, "");
    discount(4, "simple", "receipt", 5, "");
    // The interval ends before it starts, so it runs over midnight into the next day.
    discount(5, "simple", "receipt_item", 0, R"({"monday": [["22:00", "02:00"]]})");
    waitFor(env->discountModel.update());
    // Lets queued model updates arrive before the lists are read.
    QCoreApplication::processEvents();

    DiscountReceiptItemViewModel* items = math->discountReceiptItemViewModel();
    DiscountReceiptViewModel* receipts = math->discountReceiptViewModel();
    // Reads the ids row by row through the role that holds them, so the order of the list is
    // checked as well as its content.
    auto ids = [](QAbstractItemModel* model) {
        QList<int> list;
        for (int row = 0; row < model->rowCount(); ++row)
            list << model->index(row, 0).data(257).toInt();
        return list;
    };
    struct Case {
        const char* when;
        QList<int> items;
    };
    // A day that the schedule does not name is not restricted. Discount 5 is therefore hidden on
    // Monday at noon, outside its interval, yet shown all through Tuesday.
    const Case cases[] = {
        {"2024-01-01T12:00:00", {1}},    // a Monday at noon
        {"2024-01-01T23:00:00", {1, 5}}, // Monday before midnight
        {"2024-01-02T01:30:00", {1, 5}}, // Tuesday: no key for the day
        {"2024-01-02T12:00:00", {1, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        const QDateTime moment = QDateTime::fromString(QString::fromLatin1(c.when), Qt::ISODate);
        // The moment is captured by value, so the clock stays valid after this turn of the loop.
        // Setting the clock also filters the list again, as the ids are read right after it.
        items->setClock([moment] { return moment; });
        receipts->setClock([moment] { return moment; });
        EXPECT_EQ(ids(items), c.items);
        // Only discount 2 fits a receipt: 3 is for clients and 4 is deleted, at any hour.
        EXPECT_EQ(ids(receipts), QList<int>({2}));
    }
    // The same role number has a different name in each model, and views bind by name, so making
    // the two alike would break one of them.
    EXPECT_EQ(items->roleNames().value(262), QByteArray("description"));
    EXPECT_EQ(receipts->roleNames().value(262), QByteArray("descriptionRole"));
    EXPECT_FALSE(items->roleNames().contains(273));
    QVariant propertyValue = math->property("discountReceiptViewModel");
    // The property read by name has to give the same object as the getter, since the interface
    // uses the one and this code the other.
    EXPECT_EQ(propertyValue.value<DiscountReceiptViewModel*>(), receipts);
}

TEST_F(MathCoreTest, DiscountViewModelsFilterAgainAtTheTurnOfAMinute)
{
    insertRow(QStringLiteral("discount"),
              {{"id", 6}, {"type", "simple"}, {"name", "lunch"}, {"percent", 100}, {"sum", 0}, {"entity", "e"},
               {"entity_io_type", "t"}, {"calc_type", "percent"}, {"for", "receipt_item"}, {"is_active", 1},
               {"schedule", R"({"monday": [["13:00", "14:00"]]})"}});
    waitFor(env->discountModel.update());
    QCoreApplication::processEvents();
    DiscountReceiptItemViewModel* items = math->discountReceiptItemViewModel();
    // Armed by itself, for the next turn of a minute at the latest.
    EXPECT_TRUE(items->minuteTimer().isActive());
    EXPECT_LE(items->minuteTimer().interval(), 60000);

    // One second before the interval opens, so a single step of the clock crosses its edge.
    QDateTime moment = QDateTime::fromString(QStringLiteral("2024-01-01T12:59:59"), Qt::ISODate);
    // Captured by reference, unlike in the test above: changing `moment` moves the model's time
    // without the new filtering that `setClock` brings.
    items->setClock([&moment] { return moment; });
    EXPECT_EQ(items->rowCount(), 0);
    // The clock moves on; the list follows when the minute turns, not before.
    moment = moment.addSecs(1);
    EXPECT_EQ(items->rowCount(), 0);
    // Fires the signal by hand instead of waiting up to a minute. The accessor gives a const
    // reference and emitting needs a mutable object, hence the cast.
    emit const_cast<MinuteTimer&>(items->minuteTimer()).timeout();
    // At 13:00:00 exactly the discount is listed, so the start of an interval belongs to it.
    EXPECT_EQ(items->rowCount(), 1);
    // Drops the clock that refers to the local `moment`; the timer of the model could otherwise
    // call it after this test body has ended.
    items->setClock({});
}

} // namespace
