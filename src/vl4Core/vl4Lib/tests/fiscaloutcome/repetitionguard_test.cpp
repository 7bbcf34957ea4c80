// "Повторить" on a failed sale's journal row once the receipt's fate was
// decided elsewhere: sold again, attached from the register's document after
// its answer was lost, flagged for a check, its record come from another
// terminal, or another sale of it still at the register. The repetition is
// refused with a text naming the receipt and makes no second document; the
// failed rows of a receipt that has its record (or is flagged) are closed,
// so the task manager offers no repetition of them. Such a receipt is not
// sold again either, nor one whose task an earlier run left at the register
// while it is there.

#include "salefixture.h"

#include <functional>

namespace {

class RepetitionGuard : public OneRegisterSaleFixture
{
protected:
    static qsizetype made(const char* name) { return script().executed.count(QLatin1String(name)); }

    // The receipt's journal rows of failed sales.
    QStringList failedRows(const Receipt& receipt)
    {
        flushJournal();
        return column(QStringLiteral("SELECT journal_uuid FROM kkt_task_receipt "
                                     "WHERE json_extract(context, '$.receipt_uuid') = ?"),
                      {receipt.uuid});
    }

    // A receipt whose first sale the register refused: its failed row.
    QString refusedSale(const Receipt& receipt)
    {
        script().failNext = 1;
        EXPECT_EQ(sell(receipt), QStringLiteral("Ошибка ККТ / "));
        const QStringList rows = failedRows(receipt);
        EXPECT_EQ(rows.size(), 1);
        return rows.value(0);
    }
};

TEST_F(RepetitionGuard, ARowOfAReceiptDecidedElsewhereIsNotRepeatedIntoASecondDocument)
{
    enum class Row { Closed, Open };
    const struct
    {
        const char* name;
        // What happens to the receipt after its refused sale; the sales it
        // makes on the register.
        std::function<void(const Receipt&)> then;
        qsizetype sales;
        Row row;
        const char* rowText; // what the closed row says
    } cases[] = {
        {"sold again",
         [this](const Receipt& r) { EXPECT_EQ(sell(r), QString()); }, 1, Row::Closed,
         "зарегистрирован другим заданием"},
        {"sold again, its answer lost and the register's document attached",
         [this](const Receipt& r) {
             script().unknownNext = 1;
             sell(r);
             EXPECT_EQ(count(QStringLiteral("receipt_fiscal"), QStringLiteral("receipt_uuid = ?"), {r.uuid}), 1);
         },
         1, Row::Closed, "зарегистрирован другим заданием"},
        {"sold again, its answer lost and flagged for a check",
         [this](const Receipt& r) {
             script().unknownNext = 1;
             script().lastDocumentCode = -9;
             EXPECT_TRUE(sell(r).startsWith(QStringLiteral("Проверьте кассу")));
             script().lastDocumentCode = 0;
         },
         1, Row::Closed, "его исход проверяется"},
        {"its record came from another terminal",
         [this](const Receipt& r) {
             insertRow(QStringLiteral("receipt_fiscal"),
                         {{"uuid", newUuid()}, {"receipt_uuid", r.uuid}, {"type", "sell"}, {"kkt_doc_number", 90},
                          {"kkt_doc_sign", "1234567890"}, {"kkt_total", 85000}, {"created_at", 1}, {"updated_at", 1}});
         },
         0, Row::Open, ""},
    };
    int number = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = QString::number(number++);
        const Receipt receipt = addReceipt(shown);
        const QString row = refusedSale(receipt);
        ASSERT_FALSE(row.isEmpty());
        script().executed.clear();
        c.then(receipt);
        drain();

        const QStringList refused = repeatRow(row);
        ASSERT_EQ(refused.size(), 2) << refused.join(" | ").toStdString();
        EXPECT_EQ(refused[0], QStringLiteral("Не удалось повторить задачу"));
        EXPECT_TRUE(refused[1].contains(QStringLiteral("№") + shown)) << refused[1].toStdString();
        // Nor is the receipt sold again.
        const QString again = sell(receipt);
        EXPECT_TRUE(again.startsWith(QStringLiteral("Чек не может быть зарегистрирован"))
                    && again.contains(QStringLiteral("№") + shown))
            << again.toStdString();
        drain();
        EXPECT_EQ(made("Custom"), 0) << "the repetition reached the register";
        EXPECT_EQ(made("Sell"), c.sales);
        EXPECT_LE(count(QStringLiteral("receipt_fiscal"), QStringLiteral("receipt_uuid = ?"), {receipt.uuid}), 1);
        const QString state = rowState(row);
        if (c.row == Row::Closed) {
            // Closed as another execution's, naming the receipt: the task
            // manager offers no repetition of it.
            EXPECT_TRUE(state.startsWith(QStringLiteral("0:-16:"))) << state.toStdString();
            EXPECT_TRUE(state.contains(QString::fromUtf8(c.rowText)) && state.contains(QStringLiteral("№") + shown))
                << state.toStdString();
        } else {
            EXPECT_TRUE(state.startsWith(QStringLiteral("0:7:"))) << state.toStdString();
        }
        store.exec(QStringLiteral("DELETE FROM kkt_task_queue"));
    }
}

TEST_F(RepetitionGuard, ARowWhoseReceiptIsAtTheRegisterIsNotRepeated)
{
    const Receipt receipt = addReceipt(QStringLiteral("31"));
    const QString row = refusedSale(receipt);
    ASSERT_FALSE(row.isEmpty());
    script().executed.clear();
    int held = 0;
    script().hold = true;
    script().onHeld = [&held](const QSharedPointer<Kkt::ITask>&) { ++held; };
    QFuture<void> sale = fiscal->standardSell(receipt, {{"type", true}});
    ASSERT_TRUE(waitUntil([&] { return held == 1; }));

    const QStringList refused = repeatRow(row);
    ASSERT_EQ(refused.size(), 2) << refused.join(" | ").toStdString();
    EXPECT_TRUE(refused[1].contains(QStringLiteral("№31"))) << refused[1].toStdString();

    script().hold = false;
    ASSERT_FALSE(script().instances.isEmpty());
    script().instances.last()->release();
    EXPECT_EQ(failureOf(sale), QString());
    drain();
    EXPECT_EQ(script().executed, QStringList{"Sell"});
    EXPECT_TRUE(rowState(row).startsWith(QStringLiteral("0:-16:"))) << rowState(row).toStdString();
    EXPECT_EQ(repeatRow(row).value(0), QStringLiteral("Не удалось повторить задачу"));
    drain();
    EXPECT_EQ(script().executed, QStringList{"Sell"});
}

// A sale the register had taken when the services went, sent once more by
// the restart (the register proved it never made it) and held there: the
// receipt is not sold again meanwhile, and ends with one document.
TEST_F(RepetitionGuard, AReceiptWhoseRecoveredTaskIsAtTheRegisterIsNotSoldAgain)
{
    int held = 0;
    script().hold = true;
    script().onHeld = [&held](const QSharedPointer<Kkt::ITask>&) { ++held; };
    const Receipt receipt = addReceipt(QStringLiteral("32"));
    QFuture<void> sale = fiscal->standardSell(receipt, {{"type", true}});
    ASSERT_TRUE(waitUntil([&] { return held == 1; }));
    stopServices();
    EXPECT_TRUE(sale.isFinished());

    kkt = std::make_unique<Kkt::Service>(env.get());
    kkt->dispatcher()->setDeliveryRetry(3, 10);
    fiscal = std::make_unique<FiscalKktService>(env.get(), kkt.get(), nullptr, nullptr);
    startRegisters(1);
    ASSERT_TRUE(waitUntil([&] { return held == 2; })) << "the restart did not send it once more";

    const QString again = sell(receipt);
    EXPECT_TRUE(again.startsWith(QStringLiteral("Чек не может быть зарегистрирован")) && again.contains(QStringLiteral("№32")))
        << again.toStdString();

    script().hold = false;
    ASSERT_FALSE(script().instances.isEmpty());
    script().instances.last()->release();
    ASSERT_TRUE(waitUntil([&] {
        flushJournal();
        return count(QStringLiteral("kkt_task_queue")) == 0;
    }));
    drain();
    EXPECT_EQ(script().executed.count(QStringLiteral("Sell")), 1);
    EXPECT_EQ(count(QStringLiteral("receipt_fiscal"), QStringLiteral("receipt_uuid = ?"), {receipt.uuid}), 1);
}

} // namespace
