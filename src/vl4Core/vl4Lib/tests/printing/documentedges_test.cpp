// The edges of what the printed documents print: money sums beyond an int
// (the pre-check, its tips link and the X report print them as they are),
// quantities too small or too large for the arithmetic (never a wrapped or
// negative figure) and a currency symbol with control bytes (printed as
// plain text, never as printer commands).

#include "documentsfixture.h"

#include "services/printing/acquiringslipdocument.h"
#include "services/printing/manufactorycheckdocument.h"
#include "services/printing/predcheckdocument.h"
#include "services/printing/printtestdocument.h"
#include "services/printing/warehousereportdocument.h"
#include "services/printing/xreportdocument.h"

#include <memory>

namespace {

// Puts orders, items, payments and shift transactions with extreme figures into the store, builds
// documents over them and checks the resulting text lines or, for the currency symbol, the
// documents' own field. addDish() writes the figures as a case states them, the fixture's built()
// runs a document's init() and flattens its elements, and expectLines() looks for the lines.
// Amounts are in hundredths: 2000000000 fits an int and prints as 20000000.00, but two of them
// together do not fit.
class DocumentEdges : public DocumentsFixture
{
protected:
    // An item whose figures are all given (none worked out by the helper).
    QString addDish(const QString& receipt, int menu, double quantity, int price, int total, const QVariantMap& extra = {})
    {
        // Total is independent of quantity x price, which lets a case pair a quantity of 1e16 with
        // a total of 1.
        QVariantMap row{{"quantity", quantity}, {"price", price}, {"menu_price", price}, {"total", total}};
        // insert() replaces a key that is already there, so extra can override the figures above
        // as well as add columns.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            row.insert(it.key(), it.value());
        return addItem(receipt, menu, 1, 0, row);
    }

    // Looks for whole lines in any order and ignores the document's other lines. A missing line
    // does not stop the test, so the rest are still checked.
    static void expectLines(const QStringList& lines, const QStringList& expected)
    {
        for (const QString& line : expected)
            EXPECT_TRUE(lines.contains(line)) << line.toStdString() << " in\n" << lines.join('\n').toStdString();
    }
};

TEST_F(DocumentEdges, ThePreCheckPrintsSumsBeyondAnIntAndNoWrappedFigure)
{
    useTipService(QStringLiteral("netmonet"));

    struct Dish
    {
        int menu;
        double quantity;
        int price;
        // Goes into the payable sum as it is: 1500000000 twice is 3000000000, above the int limit
        // of 2147483647, and prints as 30000000.00.
        int total;
        // Counts on top of the menu price in the sum without discount: 2000000000 + 2000000000
        // gives 40000000.00, while the payable sum stays at the dish's total, 20000000.00.
        int recipePrice;
        int changeTotal; // one added ingredient of that total, when not 0
    };
    const struct
    {
        const char* title;
        QList<Dish> dishes;
        QStringList expected;
    } cases[] = {
        {"two dishes whose sum is beyond an int",
         {{1, 1, 1500000000, 1500000000, 0, 0}, {1, 1, 1500000000, 1500000000, 0, 0}},
         {"Итого без скидки: | 30000000.00₽", "К оплате: | 30000000.00₽",
          "[qr https://netmonet.co/tip/10?o=3&s=30000000.00]"}},
        {"a menu and a recipe price whose sum is beyond an int",
         {{1, 1, 2000000000, 2000000000, 2000000000, 0}},
         {"Борщ  | 1  x 20000000.00₽ = 20000000.00₽", "Итого без скидки: | 40000000.00₽", "К оплате: | 20000000.00₽"}},
        // The changes' share of one portion would be 1e22 hundredths: no
        // share, the dish's own price, as for a quantity of 0.
        {"a recipe change on a vanishing quantity",
         {{2, 1e-20, 1000, 100, 0, 100}},
         {"Сыр  | 1e-20 кг x 10.00₽ = 0.00₽", "  + Сметана | 1 кг x 1.00₽ = 1.00₽", "К оплате: | 1.00₽"}},
        // 2e25 hundredths each: held at 2^53 hundredths, not wrapped.
        {"absurd quantities", {{1, 1e16, 2000000000, 1, 0, 0}, {1, 1e16, 2000000000, 1, 0, 0}},
         {"Итого без скидки: | 90071992547409.92₽"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        QString receipt;
        // A new order per case keeps the dishes of earlier cases out of the sums.
        const QString order = addOrder(QStringLiteral("3"), &receipt);
        for (const Dish& dish : c.dishes) {
            const QString item = addDish(receipt, dish.menu, dish.quantity, dish.price, dish.total,
                                         {{"recipe_price", dish.recipePrice}});
            // The change's total is part of the dish's total, not an addition to it: with 100 and
            // 100 the dish line is left with 0.00, the change line shows 1.00 and 1.00 is payable.
            if (dish.changeTotal != 0)
                addChange(item, 1, dish.changeTotal, dish.changeTotal);
        }
        Printing::PredCheckDocument precheck(order, env.get());
        expectLines(built(precheck), c.expected);
    }
}

TEST_F(DocumentEdges, TheXReportPrintsShiftSumsBeyondAnInt)
{
    insertRow(QStringLiteral("payment_type"), {{"id", 1}, {"type", "cash"}, {"name", "Наличные"}, {"icon", ""}});
    insertRow(QStringLiteral("payment_type"), {{"id", 2}, {"type", "cashless"}, {"name", "Карта"}, {"icon", ""}});
    // Every figure of the shift is two amounts of 20 000 000.00, each within an int.
    const int half = 2000000000;
    QString sale;
    // The delivery flag is what the expected delivery revenue line depends on.
    addOrder(QStringLiteral("1"), &sale, {{"is_delivery", 1}});
    store.exec(QStringLiteral("UPDATE receipt SET is_paid = 1 WHERE uuid = ?"), {sale});
    QString refund;
    addOrder(QStringLiteral("2"), &refund);
    store.exec(QStringLiteral("UPDATE receipt SET is_paid = 1, type = 'return' WHERE uuid = ?"), {refund});
    for (int i = 0; i < 2; ++i) {
        addDish(sale, 1, 1, half, half, {{"expense_bonus", half}, {"replenishment_bonus", half}});
        for (int type : {1, 2})
            insertRow(QStringLiteral("receipt_payment"),
                      {{"uuid", newUuid()}, {"receipt_uuid", sale}, {"payment_type_id", type}, {"amount", half}});
        // The refund has cashless payments and no items, so the revenue is 40000000.00 cash +
        // 40000000.00 cashless - 40000000.00 returned = 40000000.00.
        insertRow(QStringLiteral("receipt_payment"),
                  {{"uuid", newUuid()}, {"receipt_uuid", refund}, {"payment_type_id", 2}, {"amount", half}});
        // Equal amounts go into and out of the drawer, so the cash left equals the cash income,
        // 40000000.00.
        for (const char* type : {"replenishment", "expense"})
            insertRow(QStringLiteral("shift_transaction"), {{"uuid", newUuid()}, {"shift_uuid", shift}, {"type", type},
                                                           {"amount", half}, {"created_at", 1}});
    }

    Printing::XReportDocument report(shift, env.get());
    expectLines(built(report), {"Кухня | 40000000.00₽", "Приход наличными | 40000000.00₽",
                                "Приход безналичными | 40000000.00₽", "Возврат безналичных | 40000000.00₽",
                                "Оплачено бонусами  | 40000000.00₽", "Начислено бонусов | 40000000.00₽",
                                "Приход наличных | 40000000.00₽", "Расход наличных | 40000000.00₽",
                                "Наличные в кассе | 40000000.00₽", "Выручка по доставке | 40000000.00₽",
                                "ИТОГО ВЫРУЧКА | 40000000.00₽"});
}

TEST_F(DocumentEdges, TheKitchenTicketPrintsAbsurdQuantitiesAsTheLargeNumbersTheyAre)
{
    const struct
    {
        QList<double> quantities; // plain portions of one dish, added up
        const char* expected;
    } cases[] = {
        {{9e15, 9e15}, "Борщ | 1.8e+16 шт"},
        {{1e16}, "Борщ | 1e+16 шт"},
        {{1e300}, "Борщ | 1e+300 шт"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        QString receipt;
        const QString order = addOrder(QStringLiteral("4"), &receipt);
        // The portions carry no comment or recipe, so they merge into one row: 9e15 + 9e15 prints
        // as 1.8e+16.
        for (double quantity : c.quantities)
            addDish(receipt, 1, quantity, 1, 1);
        Printing::PrintOrder loaded;
        loaded.load(order);
        Printing::ManufactoryCheckDocument ticket(env.get(), loaded.filterByDepartment(1, false), 1,
                                                  QStringLiteral("Кухня"), false);
        // Comparing the whole filtered list also proves that there is no second row for the dish.
        EXPECT_EQ(built(ticket).filter(QStringLiteral("Борщ")), QStringList{QString::fromUtf8(c.expected)});
    }
}

TEST_F(DocumentEdges, ControlBytesOfTheCurrencySymbolNeverReachThePrinter)
{
    // ESC d 5 (feed five lines) and GS V 1 (cut) inside the symbol.
    CommonConfig common = env->commonConfig.value();
    // The literal is split after \x1b because a hex escape takes every hex digit that follows, and
    // "d" is one. Each of the four control bytes becomes one space in the expected text, and the
    // letters d and V stay.
    common.currency_symbol = QStringLiteral("₽\x1b" "d\x05\x1dV\x01");
    env->commonConfig.setValue(common);
    // The configuration must still hold the raw bytes here; otherwise the checks below would not
    // show that the documents replace them.
    ASSERT_EQ(env->currency.value(), common.currency_symbol);
    const QString printed = QStringLiteral("₽ d  V ");

    QString receipt;
    const QString order = addOrder(QStringLiteral("5"), &receipt);
    addDish(receipt, 1, 1, 35000, 35000);
    Printing::PredCheckDocument precheck(order, env.get());
    expectLines(built(precheck), {"К оплате: | 350.00" + printed});

    Printing::PrintOrder loaded;
    loaded.load(order);
    // These are constructed without init(), so the symbol has to be clean from the constructor on.
    // That is also why an empty slip text and an empty JSON object are enough.
    const std::unique_ptr<Printing::AbstractPrintableDocument> documents[] = {
        std::make_unique<Printing::PredCheckDocument>(order, env.get()),
        std::make_unique<Printing::XReportDocument>(shift, env.get()),
        std::make_unique<Printing::ManufactoryCheckDocument>(env.get(), loaded, 1, QStringLiteral("Кухня"), false),
        std::make_unique<Printing::WarehouseReportDocument>(env.get(), QJsonObject()),
        std::make_unique<Printing::PrintTestDocument>(env.get()),
        std::make_unique<Printing::AcquiringSlipDocument>(QString(), env.get()),
    };
    for (const auto& doc : documents)
        EXPECT_EQ(doc->currency, printed) << "document kind " << doc->kind;
}

} // namespace
