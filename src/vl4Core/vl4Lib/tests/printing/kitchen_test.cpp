// Sending an order's items to the kitchen prints one kitchen ticket per
// department on the printer routed for that department, with the exact
// quantities and nothing a menu or comment text could smuggle in as printer
// commands; then the items are in work.

#include "printingfixture.h"

namespace {

class KitchenTickets : public PrintingFixture
{
protected:
    void SetUp() override
    {
        PrintingFixture::SetUp();
        ASSERT_TRUE(kitchen.isRunning());
        ASSERT_TRUE(bar.isRunning());
        addMenu(1, QStringLiteral("Борщ"), 35000, {{"department_id", 1}, {"measurement", "шт"}});
        addMenu(2, QStringLiteral("Мохито"), 40000, {{"department_id", 2}, {"measurement", "шт"}});
        addMenu(3, QStringLiteral("Салат"), 25000, {{"department_id", 1}, {"measurement", "шт"}});
        addMenu(4, QStringLiteral("Хлеб"), 5000, {{"department_id", 3}, {"measurement", "шт"}});
        insertRow(QStringLiteral("department"), {{"id", 3}, {"name", "Пекарня"}, {"created_at", 3}});
        addPosPrinter(QStringLiteral("Кухня"), kitchen, {{"for_department", true}, {"dapartment_ids", QJsonArray{1}}});
        addPosPrinter(QStringLiteral("Бар"), bar,
                      {{"for_department", true}, {"dapartment_ids", QJsonArray{2}}, {"write_timeout_ms", 500}});
        startRegisters(0);
        startPrinters(2);
    }

    bool inWork(const QString& item)
    {
        return scalar(QStringLiteral("SELECT in_work FROM receipt_item WHERE uuid = ?"), {item}).toBool();
    }

    PrinterEmulator kitchen;
    PrinterEmulator bar;
};

TEST_F(KitchenTickets, EachDepartmentsTicketReachesItsOwnPrinter)
{
    QString receipt;
    const QString order = addOrder(QStringLiteral("31"), &receipt, {{"comment", "К окну"}});
    const QString half = addItem(receipt, 1, 0.5, 35000);
    const QString more = addItem(receipt, 1, 0.7, 35000);
    const QString salad = addItem(receipt, 3, 1, 25000, {{"comment", QStringLiteral("без лука\x1b" "p\x19")}});
    const QString mojito = addItem(receipt, 2, 2, 40000);
    const QString bread = addItem(receipt, 4, 1, 5000);

    EXPECT_EQ(runFlow(QStringLiteral("change_receipt_item_in_work"), {{"uuid", order}}), QStringList());
    ASSERT_TRUE(kitchen.waitJobs(1));
    ASSERT_TRUE(bar.waitJobs(1));

    const QStringList kitchenTexts = printedTexts(kitchen, 1);
    EXPECT_EQ(kitchenTexts.value(0), QStringLiteral("ЗАКАЗ  \"КУХНЯ\"")) << kitchenTexts.join('\n').toStdString();
    EXPECT_TRUE(kitchenTexts.contains(QStringLiteral("ЗАКАЗ #31")));
    EXPECT_TRUE(kitchenTexts.contains(QStringLiteral("Повар: Пётр Иванов")));
    // 0.5 + 0.7 of one plain dish: one row, exactly 1.2.
    EXPECT_EQ(kitchenTexts.filter(QStringLiteral("Борщ")).size(), 1);
    EXPECT_TRUE(kitchenTexts.contains(QStringLiteral("1.2 шт"))) << kitchenTexts.join('\n').toStdString();
    EXPECT_TRUE(kitchenTexts.contains(QStringLiteral("Салат")));
    EXPECT_TRUE(kitchenTexts.contains(QStringLiteral("- без лука p")));
    EXPECT_TRUE(kitchenTexts.contains(QStringLiteral("Комментарий к заказу: К окну")));
    EXPECT_FALSE(kitchenTexts.contains(QStringLiteral("Мохито")));
    // The comment's control characters never reached the printer as commands.
    for (const QString& line : kitchen.jobLines(1))
        EXPECT_FALSE(line.startsWith(QLatin1String("unknown")) || line.contains(QLatin1String("pulse")))
            << line.toStdString();

    const QStringList barTexts = printedTexts(bar, 1);
    EXPECT_EQ(barTexts.value(0), QStringLiteral("ЗАКАЗ  \"БАР\""));
    EXPECT_TRUE(barTexts.contains(QStringLiteral("Мохито")));
    EXPECT_TRUE(barTexts.contains(QStringLiteral("2 шт")));
    EXPECT_FALSE(barTexts.contains(QStringLiteral("Борщ")));

    for (const QString& item : {half, more, salad, mojito})
        EXPECT_TRUE(inWork(item));
    // No printer serves the bakery: its item stays out of work.
    EXPECT_FALSE(inWork(bread));
    EXPECT_EQ(count(QStringLiteral("sync"), QStringLiteral("name = 'receipt_item'")), 4);
}

// A ticket counts as printed only when the printer took it: a printer that
// refuses the connection, never reads (a short ticket still fits in the
// connection's buffers) or says it is off line leaves its items out of work.
TEST_F(KitchenTickets, APrinterThatDoesNotPrintLeavesItsDepartmentsItemsOutOfWork)
{
    for (const char* fault : {"refuse", "stall 0", "set-status offline"}) {
        SCOPED_TRACE(fault);
        bar.control(QStringLiteral("clear"));
        bar.control(QString::fromLatin1(fault));
        QString receipt;
        const QString order = addOrder(QStringLiteral("32"), &receipt);
        const QString soup = addItem(receipt, 1, 1, 35000);
        const QString mojito = addItem(receipt, 2, 1, 40000);
        const QStringList result = runFlow(QStringLiteral("change_receipt_item_in_work"), {{"uuid", order}});
        EXPECT_EQ(result.value(0), QStringLiteral("Не удалось напечатать документ")) << result.join('|').toStdString();
        EXPECT_TRUE(inWork(soup));
        EXPECT_FALSE(inWork(mojito));
        for (const char* back : {"resume", "normal", "set-status ok", "close-all"})
            bar.control(QString::fromLatin1(back));
    }
}

} // namespace
