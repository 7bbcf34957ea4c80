// The printed documents as their lines: the kitchen ticket's grouping with
// exact quantities, the pre-check's prices and totals (a dish of quantity 0
// included), the venue block of "print-config" and the tips block, the X
// report keyed by department, the small documents, and texts from the store
// escaped in the document's markup.

#include "devices/shared/appexception.h"
#include "documentsfixture.h"

#include "services/printing/acquiringslipdocument.h"
#include "services/printing/manufactorycheckdocument.h"
#include "services/printing/predcheckdocument.h"
#include "services/printing/printtestdocument.h"
#include "services/printing/tipsqrblock.h"
#include "services/printing/warehousereportdocument.h"
#include "services/printing/xreportdocument.h"

namespace {

// Fills the store with an order or a shift, builds a document through the fixture's built() and
// compares its lines, which carry the bold and large marks and the table indents of
// documentLines(). Documents with nothing to print are checked through init() directly: the
// failure travels in the returned future and is thrown by waitForFinished(). Configuration is set
// before the document is created. The tips block is tested by itself, without the store.
class Documents : public DocumentsFixture
{
};

TEST_F(Documents, TheKitchenTicketAddsPlainDishesUpExactlyAndKeepsTheOthersApart)
{
    QString receipt;
    const QString order = addOrder(QStringLiteral("7"), &receipt);
    addItem(receipt, 1, 0.5, 35000);
    // Stands between the two plain portions, so merging cannot depend on them being neighbours:
    // 0.5 and 0.7 still become 1.2, in the place of the first.
    addItem(receipt, 1, 1, 35000, {{"comment", "без соли"}});
    addItem(receipt, 1, 0.7, 35000);
    // A recipe alone would already set this portion apart; its name becomes the first child row,
    // followed by the added and the removed ingredient.
    const QString spicy = addItem(receipt, 1, 1, 35000, {{"recipe_id", 9}});
    addChange(spicy, 0.5, 0, 0);
    addChange(spicy, 1, 0, 0, true);
    Printing::PrintOrder loaded;
    loaded.load(order);
    Printing::ManufactoryCheckDocument ticket(env.get(), loaded.filterByDepartment(1, false), 1, QStringLiteral("Кухня"), false);
    const QStringList lines = built(ticket);
    EXPECT_EQ(lines.value(0), QStringLiteral(" ЗАКАЗ  \"КУХНЯ\""));
    EXPECT_EQ(ticket.kind, 4);
    EXPECT_EQ(ticket.departmentId, 1);
    // appendRows() puts " | " into each table row, even one with an empty value, so this keeps the
    // dish rows and drops headings and separators.
    const QStringList dishes = lines.filter(QStringLiteral(" | "));
    EXPECT_EQ(dishes, QStringList({"Борщ | 1.2 шт", "Борщ | 1 шт", "  - без соли | ", "Борщ | 1 шт", "  (Острый) | ",
                                   "  + Сметана | 0.5", "  - Лук | "}))
        << lines.join('\n').toStdString();
    // No table: no hall and table lines.
    EXPECT_TRUE(lines.filter(QStringLiteral("Стол:")).isEmpty());

    // The order has no dish of department 2, and a ticket without dishes is refused instead of
    // printing a bare heading.
    Printing::ManufactoryCheckDocument empty(env.get(), loaded.filterByDepartment(2, false), 2, QStringLiteral("Бар"), false);
    QFuture<void> refused = empty.init();
    EXPECT_THROW(refused.waitForFinished(), KktPrintingShared::AppException);
}

TEST_F(Documents, ThePreCheckPricesEveryDishAndNeverDividesByZero)
{
    PrintConfig config;
    config.is_print_wifi = true;
    config.wifi_name = QStringLiteral("Cafe");
    config.wifi_password = QStringLiteral("secret");
    env->printConfig.setValue(config);
    useTipService(QStringLiteral("netmonet"));
    PointConfig point = env->pointConfig.value();
    // A link in place of image data: the document must leave the logo out, not open the file.
    point.receiptImageBase64 = QStringLiteral("file:///etc/passwd");
    env->pointConfig.setValue(point);

    QString receipt;
    const QString order = addOrder(QStringLiteral("8"), &receipt, {{"comment", "Без спешки"}});
    // The total of 90000 covers the dish with its change, and the discount is stored beside it.
    const QString soup = addItem(receipt, 1, 2, 45000, {{"total", 90000}, {"discount_amount", 500}});
    // The change's price is for one portion and its total for both: 10000 x 2 = 20000.
    addChange(soup, 1, 10000, 20000);
    addItem(receipt, 2, 0, 1000, {{"total", 0}});
    // A deleted item stays in the store but must appear neither in the lines nor in the sums.
    addItem(receipt, 3, 1, 40000, {{"deleted_at", 5}});

    Printing::PredCheckDocument precheck(order, env.get());
    const QStringList lines = built(precheck);
    EXPECT_TRUE(lines.filter(QStringLiteral("[picture")).isEmpty()) << "a link is never taken for a logo";
    EXPECT_TRUE(lines.contains(QStringLiteral("*!Предварительный счёт")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Номер заказа | 8")));
    // 2 x (45000 - 20000 / 2) = line sum 90000 - 20000.
    EXPECT_TRUE(lines.contains(QStringLiteral("Борщ  | 2  x 350.00₽ = 700.00₽"))) << lines.join('\n').toStdString();
    // The gap after the 1 is where a unit would stand. Dishes sold by weight print theirs, as the
    // cheese does with "кг"; the soup and its change have none.
    EXPECT_TRUE(lines.contains(QStringLiteral("  + Сметана | 1  x 100.00₽ = 200.00₽")));
    // Quantity 0: the dish's own price, no division.
    EXPECT_TRUE(lines.contains(QStringLiteral("Сыр  | 0 кг x 10.00₽ = 0.00₽")));
    EXPECT_TRUE(lines.filter(QStringLiteral("Мохито")).isEmpty());
    EXPECT_TRUE(lines.contains(QStringLiteral("Итого без скидки: | 1000.00₽")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Скидка: | 5.00₽")));
    // The sum of the stored totals, 90000 + 0. The discount of 500 is not taken off again, and the
    // tips link below carries the same 900.00.
    EXPECT_TRUE(lines.contains(QStringLiteral("К оплате: | 900.00₽")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Сеть wifi: Cafe пароль: secret")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Комментарий: Без спешки")));
    EXPECT_TRUE(lines.contains(QStringLiteral("[qr https://netmonet.co/tip/10?o=3&s=900.00]")));
    EXPECT_TRUE(lines.contains(QStringLiteral("*!НЕТМОНЕТ")));

    QString onlyDeleted;
    const QString gone = addOrder(QStringLiteral("9"), &onlyDeleted);
    addItem(onlyDeleted, 1, 1, 35000, {{"deleted_at", 5}});
    Printing::PredCheckDocument nothing(gone, env.get());
    QFuture<void> refused = nothing.init();
    // An unfinished future ends the test here, so waitForFinished() below cannot block on it.
    ASSERT_TRUE(waitFor(refused));
    try {
        refused.waitForFinished();
        // Reached when init() did not fail. The try block is used instead of EXPECT_THROW because
        // the message is checked too.
        FAIL();
    } catch (const AppException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Нет элементов для печати"));
    }
}

TEST_F(Documents, TheXReportKeepsDepartmentsApartByIdAndLeavesReturnsOut)
{
    // A second department with the name of department 1. Grouping by name would merge them into
    // one row of 450.00 instead of 350.00 and 100.00.
    insertRow(QStringLiteral("department"), {{"id", 4}, {"name", "Кухня"}, {"created_at", 4}});
    addMenu(5, QStringLiteral("Пирог"), 10000, {{"department_id", 4}});
    insertRow(QStringLiteral("payment_type"), {{"id", 1}, {"type", "cash"}, {"name", "Наличные"}, {"icon", ""}});
    insertRow(QStringLiteral("payment_type"), {{"id", 2}, {"type", "cashless"}, {"name", "Карта"}, {"icon", ""}});
    QString sale;
    addOrder(QStringLiteral("1"), &sale);
    store.exec(QStringLiteral("UPDATE receipt SET is_paid = 1 WHERE uuid = ?"), {sale});
    addItem(sale, 1, 1, 35000);
    addItem(sale, 5, 1, 10000);
    insertRow(QStringLiteral("receipt_payment"), {{"uuid", newUuid()}, {"receipt_uuid", sale}, {"payment_type_id", 1}, {"amount", 45000}});
    QString refund;
    addOrder(QStringLiteral("2"), &refund);
    store.exec(QStringLiteral("UPDATE receipt SET is_paid = 1, type = 'return' WHERE uuid = ?"), {refund});
    // A returned dish of department 1: its row must stay at 350.00, neither raised nor lowered by
    // the return.
    addItem(refund, 1, 1, 35000);
    insertRow(QStringLiteral("receipt_payment"), {{"uuid", newUuid()}, {"receipt_uuid", refund}, {"payment_type_id", 2}, {"amount", 35000}});
    // Cash put into the drawer counts as cash on hand but not as revenue: 45000 + 10000 = 55000
    // against 45000 - 35000 = 10000.
    insertRow(QStringLiteral("shift_transaction"), {{"uuid", newUuid()}, {"shift_uuid", shift}, {"type", "replenishment"}, {"amount", 10000}, {"created_at", 1}});

    Printing::XReportDocument report(shift, env.get());
    const QStringList lines = built(report);
    EXPECT_EQ(lines.value(0), QStringLiteral("X-ОТЧЕТ"));
    EXPECT_TRUE(lines.value(2).startsWith(QStringLiteral("Смена №12 | ")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Отчет сформировал | Пётр Иванов")));
    // Returns are left out of the department rows but counted as receipts.
    EXPECT_TRUE(lines.contains(QStringLiteral("Количество чеков | 2")));
    EXPECT_EQ(lines.filter(QStringLiteral("Кухня | ")), QStringList({"Кухня | 350.00₽", "Кухня | 100.00₽"}));
    EXPECT_TRUE(lines.contains(QStringLiteral("Приход наличными | 450.00₽")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Возврат безналичных | 350.00₽")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Наличные в кассе | 550.00₽")));
    EXPECT_TRUE(lines.contains(QStringLiteral("ИТОГО ВЫРУЧКА | 100.00₽")));

    Printing::XReportDocument none(QStringLiteral("no-such-shift"), env.get());
    QFuture<void> refused = none.init();
    ASSERT_TRUE(waitFor(refused));
    EXPECT_THROW(refused.waitForFinished(), KktPrintingShared::AppException);
}

TEST_F(Documents, TheSmallDocuments)
{
    Printing::PrintTestDocument test(env.get());
    const QStringList page = built(test);
    EXPECT_EQ(page.value(0), QStringLiteral("ТЕСТОВЫЙ ЧЕК"));
    EXPECT_TRUE(page.contains(QStringLiteral("Валюта: ₽")));
    EXPECT_EQ(test.kind, 255);

    // The second item has no categoryName, so its row must come out without brackets.
    Printing::WarehouseReportDocument warehouse(
        env.get(), {{"title", "Остатки"},
                    {"items", QJsonArray{QJsonObject{{"name", "Мука"}, {"categoryName", "Бакалея"}, {"quantity", 1.5}, {"measurement", "кг"}},
                                         QJsonObject{{"name", "Соль"}, {"quantity", 2}, {"measurement", "кг"}}}}});
    EXPECT_EQ(built(warehouse), QStringList({"Остатки", "---", "Мука (Бакалея) | 1.5 кг", "Соль | 2 кг", "---"}));

    // The terminal's line breaks and a backslash of its own, as the print service escapes them.
    Printing::AcquiringSlipDocument slip(QStringLiteral("ОПЛАТА\\n\\nСУММА 10.00 \\\\n\\n~S1 подпись\\nОДОБРЕНО"), env.get());
    // A single backslash with n breaks the line, and two in a row give an empty line between. A
    // doubled backslash stands for one backslash, so the n after it stays text. The line starting
    // with ~S1 is dropped.
    EXPECT_EQ(built(slip), QStringList({"ОПЛАТА", "", "СУММА 10.00 \\n", "ОДОБРЕНО"}));
}

TEST_F(Documents, TextsFromTheStoreAreEscapedInTheMarkup)
{
    addMenu(7, QStringLiteral("<img src=\"file:///etc/passwd\"><b>Суп</b>"), 1000, {{"department_id", 1}});
    QString receipt;
    const QString order = addOrder(QStringLiteral("<script>"), &receipt);
    addItem(receipt, 7, 1, 1000);
    Printing::PrintOrder loaded;
    loaded.load(order);
    Printing::ManufactoryCheckDocument ticket(env.get(), loaded.filterByDepartment(1, false), 1, QStringLiteral("Кухня"), false);
    // init() has to run before toHtml(), since it fills in the elements; the lines themselves are
    // not needed.
    built(ticket);
    const QString html = ticket.toHtml();
    EXPECT_FALSE(html.contains(QLatin1String("<img src=\"file"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QLatin1String("<script>")));
    // The escaped name must be present, which rules out passing the checks above by dropping the
    // text.
    EXPECT_TRUE(html.contains(QLatin1String("&lt;img src=&quot;file:///etc/passwd&quot;&gt;")));
}

TEST(TipsQrBlock, TheLinkOfEachService)
{
    const struct
    {
        const char* type;
        // When empty, the venue's general code "10" takes its place in the link, as in the plavno
        // and yandex cases.
        const char* tipCode;
        // In hundredths: 850 becomes s=8.50. The plavno and sber links carry neither sum nor
        // table.
        int sum;
        // Percent-encoded as UTF-8 in the link, with a space as %20.
        const char* table;
        const char* url;
        // Follows the service, not the code: yandex has the hint even with an empty tipCode. The
        // type is case-sensitive, so "PLAVNO" is unknown and gets an empty link and no hint.
        bool hint;
    } cases[] = {
        {"netmonet", "A1", 850, "5", "https://netmonet.co/tip/A1?o=3&s=8.50&Tn=5", true},
        {"plavno", "", 0, "", "https://plavno.app/tip/10?", false},
        {"sber", "77", 850, "5", "https://pay.mysbertips.ru/tip/77", true},
        {"yandex", "", 100, "Стол 5", "https://tips.yandex.ru/guest/payment/10?sum=1.00&table_name=%D0%A1%D1%82%D0%BE%D0%BB%205", true},
        {"PLAVNO", "", 0, "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const Printing::TipsQrBlock block(QString::fromUtf8(c.type), QStringLiteral("10"), QString::fromUtf8(c.tipCode),
                                          c.sum, QString::fromUtf8(c.table));
        EXPECT_EQ(block.url(), QString::fromUtf8(c.url));
        EXPECT_EQ(block.hasCodeHint(), c.hint);
        const QList<Printing::DocElement*> lines = block.lines();
        // The QR element keeps its place even for an unknown service with an empty link.
        EXPECT_EQ(lines.at(3)->kind, Printing::QrCode);
        // The caller owns the elements of lines(). Each is deleted as its concrete type, so a
        // further kind of element in the block would need a branch of its own here.
        for (Printing::DocElement* element : lines) {
            if (element->kind == Printing::QrCode)
                delete static_cast<Printing::DocQrCode*>(element);
            else
                delete static_cast<Printing::DocText*>(element);
        }
    }
}

} // namespace
