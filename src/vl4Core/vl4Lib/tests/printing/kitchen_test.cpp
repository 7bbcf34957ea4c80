// Sending an order's items to the kitchen prints one kitchen ticket per
// department on the printer routed for that department, with the exact
// quantities and nothing a menu or comment text could smuggle in as printer
// commands; then the items are in work.

#include "printingfixture.h"

namespace {

// The rows of dots of every raster image command (GS v 0) of a job, each as
// its count of black dots, top to bottom; *width the rows' width in dots.
QList<int> rasterRows(const QByteArray& job, int* width)
{
    QList<int> rows;
    const QByteArray prefix("\x1d\x76\x30", 3);
    for (qsizetype at = job.indexOf(prefix); at >= 0 && at + 8 <= job.size(); at = job.indexOf(prefix, at)) {
        const auto byte = [&](qsizetype i) { return int(uchar(job.at(at + i))); };
        const int rowBytes = byte(4) + 256 * byte(5);
        const int height = byte(6) + 256 * byte(7);
        at += 8;
        if (rowBytes <= 0 || at + qsizetype(rowBytes) * height > job.size())
            break;
        *width = rowBytes * 8;
        for (int y = 0; y < height; ++y, at += rowBytes) {
            int black = 0;
            for (int x = 0; x < rowBytes; ++x)
                black += qPopulationCount(quint8(job.at(at + x)));
            rows << black;
        }
    }
    return rows;
}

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

    // No printer serves the bakery: the answer says its bread was not sent.
    EXPECT_EQ(runFlow(QStringLiteral("change_receipt_item_in_work"), {{"uuid", order}}),
              QStringList({"Не отправлено в цех «Пекарня»: нет принтера", "Не отправлены: Хлеб"}));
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
    // ... and it stays out of work.
    EXPECT_FALSE(inWork(bread));
    EXPECT_EQ(count(QStringLiteral("sync"), QStringLiteral("name = 'receipt_item'")), 4);
}

// Printed as a picture, the ticket keeps its layout: three separators
// (after the heading, after the order's details, before the comment), and
// the blank line between the dishes and the last separator.
TEST_F(KitchenTickets, ThePrintedPictureHasTheBlankLineAndTheSeparatorBeforeTheComment)
{
    PrinterEmulator pictures;
    ASSERT_TRUE(pictures.isRunning());
    addPosPrinter(QStringLiteral("Пекарня"), pictures,
                  {{"for_department", true}, {"dapartment_ids", QJsonArray{3}}, {"type_print", "image"}});
    ASSERT_TRUE(waitFor(print->factory()->update()));
    settle();
    ASSERT_EQ(print->factory()->rowCount(), 3);
    QString receipt;
    const QString order = addOrder(QStringLiteral("33"), &receipt, {{"comment", "Без глютена"}});
    addItem(receipt, 4, 1, 5000);
    EXPECT_EQ(runFlow(QStringLiteral("change_receipt_item_in_work"), {{"uuid", order}}), QStringList());
    ASSERT_TRUE(pictures.waitJobs(1));

    int width = 0;
    const QList<int> rows = rasterRows(pictures.jobBytes(1), &width);
    ASSERT_GT(width, 0);
    // Bands of separator rows, and the blank rows just above each.
    QList<int> blankAbove;
    for (qsizetype y = 0; y < rows.size(); ++y) {
        const bool separator = rows.at(y) >= width * 9 / 10;
        if (!separator || (y > 0 && rows.at(y - 1) >= width * 9 / 10))
            continue;
        int blank = 0;
        while (y - 1 - blank >= 0 && rows.at(y - 1 - blank) == 0)
            ++blank;
        blankAbove << blank;
    }
    ASSERT_EQ(blankAbove.size(), 3) << "separators in the picture";
    // The details end in a line of text right above their separator; the
    // dishes are followed by a blank line (a line of text's height) first.
    EXPECT_GE(blankAbove.at(2), blankAbove.at(1) + 15)
        << "blank rows above the separators: " << blankAbove.at(1) << ", " << blankAbove.at(2);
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
