#pragma once

#include "devicefixture.h"
#include "entities/receipt.h"
#include "exceptions/appexception.h"
#include "models/kkttaskmodel.h"
#include "services/kkt/fiscalkktservice.h"
#include "services/kkt/kktfactory.h"

// The fiscal register service with a fiscal sale service, and receipts to
// sell: an order, its receipt of legal entity "le-1" with items of menu
// items and payments.
class SaleFixture : public DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        fiscal = std::make_unique<FiscalKktService>(env.get(), kkt.get(), nullptr, nullptr);
        insertRow(QStringLiteral("payment_type"), {{"id", 1}, {"type", "cash"}, {"name", "Наличные"}, {"icon", ""}});
        insertRow(QStringLiteral("payment_type"), {{"id", 2}, {"type", "cashless"}, {"name", "Карта"}, {"icon", ""}});
        addMenu(1, QStringLiteral("Борщ"), 35000, {{"vat", "vat20"}});
        addMenu(2, QStringLiteral("Чай"), 15000, {{"vat", "none"}});
    }

    void TearDown() override
    {
        drain();
        fiscal.reset();
        DeviceFixture::TearDown();
    }

    // The services go as at quit: the sale service first, then the register service.
    void stopServices()
    {
        fiscal.reset();
        kkt.reset();
        drain();
    }

    // The services start again on the same store (with short retries) and
    // take up its queue; true once no task of the queue is in flight (those
    // flagged for a check stay) and the journal is written.
    bool restartServices(int timeoutMs = 60000)
    {
        kkt = std::make_unique<Kkt::Service>(env.get());
        kkt->dispatcher()->setDeliveryRetry(3, 10);
        kkt->dispatcher()->setLongestRetryPause(40);
        fiscal = std::make_unique<FiscalKktService>(env.get(), kkt.get(), nullptr, nullptr);
        startRegisters(1);
        const bool emptied = waitUntil(
            [&] {
                flushJournal();
                return count(QStringLiteral("kkt_task_queue"), QStringLiteral("state IN (0, 1, 2)")) == 0;
            },
            timeoutMs);
        drain();
        flushJournal();
        return emptied;
    }

    // An order numbered `number` with one receipt: two portions of borscht,
    // one tea, paid in cash (and a card part when `card` is not 0).
    Receipt addReceipt(const QString& number, int card = 0, const QString& type = Receipt::TYPE_FULL)
    {
        const QString order = newUuid();
        insertRow(QStringLiteral("order"), {{"uuid", order}, {"number", number}, {"shift_uuid", "shift"},
                                           {"created_at", 1}, {"updated_at", 1}});
        Receipt receipt;
        receipt.uuid = newUuid();
        receipt.order_uuid = order;
        receipt.legal_entity_uuid = QStringLiteral("le-1");
        receipt.taxation = QStringLiteral("osn");
        receipt.type = type;
        insertRow(QStringLiteral("receipt"), {{"uuid", receipt.uuid}, {"shift_uuid", "shift"}, {"order_uuid", order},
                                             {"legal_entity_uuid", "le-1"}, {"taxation", "osn"}, {"type", type},
                                             {"is_paid", 1}, {"created_at", 1}, {"updated_at", 1}});
        int at = 0;
        for (const auto& [menu, price, quantity] : {std::tuple{1, 35000, 2.0}, std::tuple{2, 15000, 1.0}}) {
            insertRow(QStringLiteral("receipt_item"),
                      {{"uuid", newUuid()}, {"receipt_uuid", receipt.uuid}, {"menu_id", menu}, {"price", price},
                       {"menu_price", price}, {"quantity", quantity}, {"total", int(price * quantity)},
                       {"discount_amount", 0}, {"discount_receipt", 0}, {"created_at", 10 + at++}, {"updated_at", 1}});
        }
        const int total = 2 * 35000 + 15000;
        insertRow(QStringLiteral("receipt_payment"), {{"uuid", newUuid()}, {"receipt_uuid", receipt.uuid},
                                                     {"payment_type_id", 1}, {"amount", total - card}});
        if (card != 0)
            insertRow(QStringLiteral("receipt_payment"), {{"uuid", newUuid()}, {"receipt_uuid", receipt.uuid},
                                                         {"payment_type_id", 2}, {"amount", card}});
        return receipt;
    }

    // The failure of a future ("message / description"); empty for success.
    template <class T>
    QString failureOf(QFuture<T> future)
    {
        if (!waitFor(future, 60000))
            return QStringLiteral("no outcome");
        try {
            future.waitForFinished();
        } catch (const AppException& error) {
            return error.message() + QStringLiteral(" / ") + error.description();
        }
        return {};
    }

    // The failure of the receipt's sale, printed on paper; empty for success.
    QString sell(const Receipt& receipt) { return failureOf(fiscal->standardSell(receipt, {{"type", true}})); }

    // "Повторить" on the task journal's row: what the screen heard.
    QStringList repeatRow(const QString& row)
    {
        reload(env->kktTaskModel);
        JsCallback callback;
        kkt->repeatTaskByUuid(row, callback.function);
        EXPECT_TRUE(waitUntil([&] { return callback.callCount() == 1; }, 60000));
        return callback.last();
    }

    // The task journal's row: "completed:code:message".
    QString rowState(const QString& row)
    {
        flushJournal();
        return column(QStringLiteral("SELECT is_completed || ':' || COALESCE(error_code, 0) || ':' || "
                                     "COALESCE(error_message, '') FROM kkt_task WHERE uuid = ?"),
                      {row})
            .value(0);
    }

    // What the first register's card shows of the receipts to check on it.
    QString checkReceipts()
    {
        settle();
        return kkt->registers()->data(kkt->registers()->index(0), Kkt::KktFactory::CheckReceiptsRole).toString();
    }

    std::unique_ptr<FiscalKktService> fiscal;
};

// The sale fixture with one scripted register ("Касса", legal entity 1) running.
class OneRegisterSaleFixture : public SaleFixture
{
protected:
    void SetUp() override
    {
        SaleFixture::SetUp();
        addRegister(QStringLiteral("Касса"), 1, QStringLiteral("rr_electro"), {});
        startRegisters(1);
    }

    static ScriptedRegister::Script& script() { return ScriptedRegister::script(); }
};
