// Every document of the print service reaches its device: the pre-check,
// the X reports (on the printers and on the fiscal registers), the test page
// of a printer just saved, the warehouse report and the card slip; without a
// printer that takes it, a document fails with the user's text.

#include "printingfixture.h"
#include "refusedport.h"

#include "models/kkttaskmodel.h"

namespace {

class PrintedOnDevices : public PrintingFixture
{
protected:
    void SetUp() override
    {
        PrintingFixture::SetUp();
        ASSERT_TRUE(receipts.isRunning());
        Shift open;
        open.uuid = shift;
        env->generalShift.setValue(open);
        addMenu(1, QStringLiteral("Борщ"), 35000, {{"department_id", 1}, {"measurement", "шт"}});
    }

    // One receipt printer for pre-checks, reports and slips.
    void startReceiptPrinter()
    {
        addPosPrinter(QStringLiteral("Чеки"), receipts,
                      {{"for_predcheck", true}, {"for_x_report", true}, {"for_acquring", true}});
        startPrinters(1);
    }

    QStringList lastJob()
    {
        const int job = receipts.lastJobAfter(++m_jobs);
        return job > 0 ? printedTexts(receipts, job) : QStringList{QStringLiteral("<no job>")};
    }

    PrinterEmulator receipts;

private:
    int m_jobs = 0;
};

TEST_F(PrintedOnDevices, ThePreCheckOfTheGivenOrderMarksOnlyThatOrder)
{
    startRegisters(0);
    startReceiptPrinter();
    QString receiptA;
    const QString a = addOrder(QStringLiteral("41"), &receiptA);
    addItem(receiptA, 1, 1, 35000);
    QString receiptB;
    const QString b = addOrder(QStringLiteral("42"), &receiptB);
    addItem(receiptB, 1, 2, 35000);
    // The terminal shows A, as loaded before someone else commented it.
    Order shown;
    shown.uuid = a;
    shown.number = QStringLiteral("41");
    shown.updated_at = 100;
    env->currentOrder.setValue(shown);
    store.exec(QStringLiteral("UPDATE `order` SET comment = 'к окну' WHERE uuid = ?"), {a});

    // A waiter asks for B's pre-check.
    EXPECT_EQ(runFlow(QStringLiteral("print_precheck"), {{"uuid", b}}), QStringList());
    QStringList printed = lastJob();
    EXPECT_TRUE(printed.contains(QStringLiteral("Предварительный счёт")));
    // The number line names B; the times printed below it may hold any digits.
    const QStringList numberLines = printed.filter(QStringLiteral("Номер заказа"));
    ASSERT_EQ(numberLines.size(), 1) << printed.join('\n').toStdString();
    EXPECT_TRUE(numberLines.first().trimmed().endsWith(QStringLiteral(" 42"))) << numberLines.first().toStdString();
    EXPECT_EQ(env->currentOrder.value().uuid, a);
    EXPECT_EQ(scalar(QStringLiteral("SELECT is_printed_predcheck FROM `order` WHERE uuid = ?"), {b}).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT is_printed_predcheck FROM `order` WHERE uuid = ?"), {a}).toInt(), 0);

    // The shown order's pre-check: only the mark and the time are written.
    EXPECT_EQ(runFlow(QStringLiteral("print_precheck")), QStringList());
    printed = lastJob();
    EXPECT_EQ(scalar(QStringLiteral("SELECT comment FROM `order` WHERE uuid = ?"), {a}).toString(), QStringLiteral("к окну"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT is_printed_predcheck FROM `order` WHERE uuid = ?"), {a}).toInt(), 1);
    EXPECT_TRUE(env->currentOrder.value().is_printed_predcheck);
    const QJsonObject body = QJsonDocument::fromJson(
                                 scalar(QStringLiteral("SELECT body FROM sync WHERE name = 'order' AND entity_uuid = ?"), {a})
                                     .toString()
                                     .toUtf8())
                                 .object();
    EXPECT_TRUE(body.value(QStringLiteral("is_printed_predcheck")).toBool());
    EXPECT_FALSE(body.contains(QStringLiteral("comment")));
}

TEST_F(PrintedOnDevices, TheXReportsTheTestPageTheWarehouseReportAndTheSlip)
{
    addRegister(QStringLiteral("Касса 1"), 1);
    addRegister(QStringLiteral("Касса 2"), 2);
    startRegisters(2);
    startReceiptPrinter();

    // On both fiscal registers, one task each.
    EXPECT_EQ(runFlow(QStringLiteral("print_xreport_kkt_flow")), QStringList());
    flushJournal();
    EXPECT_EQ(column(QStringLiteral("SELECT kkt_name FROM kkt_task WHERE name = 'XReport' ORDER BY kkt_name")),
              QStringList({"Касса 1", "Касса 2"}));

    // On the printer.
    EXPECT_EQ(runFlow(QStringLiteral("print_x_report")), QStringList());
    EXPECT_EQ(lastJob().value(0), QStringLiteral("X-ОТЧЕТ"));

    EXPECT_EQ(runFlow(QStringLiteral("print_warehouse_report_flow"),
                      {{"title", "Остатки склада"},
                       {"items", QJsonArray{QJsonObject{{"name", "Мука"}, {"quantity", 3}, {"measurement", "кг"}}}}}),
              QStringList());
    QStringList printed = lastJob();
    EXPECT_EQ(printed.value(0), QStringLiteral("Остатки склада"));
    EXPECT_TRUE(printed.contains(QStringLiteral("3 кг")));

    QFuture<void> slip = print->printAcquiringSlip(QStringLiteral("СБЕРБАНК\r\nОПЛАТА 10.00\r\n~S подпись\r\nОДОБРЕНО"));
    ASSERT_TRUE(waitFor(slip));
    slip.waitForFinished();
    EXPECT_EQ(lastJob(), QStringList({"СБЕРБАНК", "ОПЛАТА 10.00", "ОДОБРЕНО"}));

    // A new printer saved with its check: the test page on exactly that printer.
    // The form of a new text printer at a loopback port.
    const auto addPrinter = [&](const QString& name, quint16 port) {
        print->add();
        KktPrintingShared::VLRecursiveSettingsModel* form = print->settings();
        form->setValueByKey(QStringLiteral("type"), QStringLiteral("pos"));
        form->setValueByKey(QStringLiteral("name"), name);
        form->setValueByKey(QStringLiteral("ip_address"), QStringLiteral("127.0.0.1"));
        form->setValueByKey(QStringLiteral("ip_port"), port);
        form->setValueByKey(QStringLiteral("type_print"), QStringLiteral("text"));
        form->refresh();
    };
    PrinterEmulator labels;
    addPrinter(QStringLiteral("Проверка"), labels.port());
    JsCallback saved;
    print->save(true, saved.function);
    ASSERT_TRUE(waitUntil([&] { return saved.callCount() == 1; }, 30000));
    // The answer says what the check found.
    EXPECT_EQ(saved.last(), QStringList({"false", "Принтер на связи: тестовая страница напечатана"}));
    ASSERT_TRUE(labels.waitJobs(1));
    EXPECT_EQ(printedTexts(labels, 1).value(0), QStringLiteral("ТЕСТОВЫЙ ЧЕК"));
    EXPECT_EQ(print->factory()->rowCount(), 2);
    EXPECT_EQ(count(QStringLiteral("printer"), QStringLiteral("name = 'Проверка'")), 1);
    EXPECT_EQ(count(QStringLiteral("sync"), QStringLiteral("name = 'printer'")), 1);

    // A printer that does not answer (nothing listens at its loopback port)
    // is stored all the same, and the answer says that the check failed.
    const RefusedPort nobody;
    ASSERT_NE(nobody.port(), 0);
    addPrinter(QStringLiteral("Выключен"), nobody.port());
    JsCallback failed;
    print->save(true, failed.function);
    ASSERT_TRUE(waitUntil([&] { return failed.callCount() == 1; }, 60000));
    EXPECT_EQ(failed.last(), QStringList({"false",
                                          "Принтер не напечатал тестовую страницу: проверьте, что он включён, подключён и в "
                                          "нём есть бумага",
                                          "true"}));
    EXPECT_EQ(count(QStringLiteral("printer"), QStringLiteral("name = 'Выключен'")), 1);

    // "Отмена" while the printer's row is still being stored (the test holds
    // the store's write lock meanwhile): the row is kept, the answer is that
    // of a plain save, and no test page is printed.
    PrinterEmulator abandoned;
    addPrinter(QStringLiteral("Отменён"), abandoned.port());
    TempStore::WriteHold hold(store);
    ASSERT_TRUE(hold.held());
    JsCallback given;
    print->save(true, given.function);
    print->cancelCheck();
    hold.release();
    ASSERT_TRUE(waitUntil([&] { return given.callCount() == 1; }, 30000));
    EXPECT_EQ(given.last(), QStringList());
    EXPECT_EQ(count(QStringLiteral("printer"), QStringLiteral("name = 'Отменён'")), 1);
    EXPECT_EQ(abandoned.control(QStringLiteral("status")).value(QStringLiteral("jobs")).toInt(), 0);
}

TEST_F(PrintedOnDevices, WithoutAPrinterADocumentFailsAndAMissingRegisterIsReported)
{
    addRegister(QStringLiteral("Касса 1"), 1);
    startRegisters(1);
    startPrinters(0);
    EXPECT_EQ(runFlow(QStringLiteral("print_x_report")), QStringList({"Не удалось напечатать документ", ""}));
    EXPECT_EQ(runFlow(QStringLiteral("print_x_report"), {{"shift_uuid", "no-such-shift"}}),
              QStringList({"Невозможно создать документ, данные повреждены", "Проверьте базу данных"}));
    // Legal entity 2 has no register: its report is reported, never dropped.
    EXPECT_EQ(runFlow(QStringLiteral("print_xreport_kkt_flow")), QStringList({"Не удалось напечатать X-отчет", "ККТ не выбран\n"}));
    EXPECT_EQ(runFlow(QStringLiteral("print_precheck")), QStringList({"Не удалось напечатать предчек", "Заказ не найден"}));
    // A slip nobody prints is no failure.
    QFuture<void> slip = print->printAcquiringSlip(QStringLiteral("ОПЛАТА"));
    EXPECT_TRUE(slip.isFinished());
}

} // namespace
