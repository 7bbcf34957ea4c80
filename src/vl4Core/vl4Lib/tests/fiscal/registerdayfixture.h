#pragma once

#include "salefixture.h"

#include "devices/kkt/driverregistry.h"
#include "devices/kkt/tasks/printtask.h"
#include "exceptions/appexception.h"
#include "services/kkt/cashoperation.h"
#include "services/kkt/taskdispatcher.h"
#include "testdocument.h"

#include <QRegularExpression>
#include <QSet>

#include <cmath>

#include <functional>
#include <tuple>

// A working day of one real register family through the fiscal services (the
// path a cook's tap takes), its driver against the family's counterpart on
// 127.0.0.1: the screen's shift and report actions, cash, sales and returns
// of receipts in the store, and non-fiscal documents on legal entity "le-1".
class RegisterDayFixture : public SaleFixture
{
protected:
    struct Line
    {
        int menu;
        int price;
        double quantity;
        int discount = 0;
        QString markcode = {};
    };
    struct Payment
    {
        int type; // 1 cash, 2 card
        int amount;
    };

    void SetUp() override
    {
        SaleFixture::SetUp();
        addMenu(3, QStringLiteral("Сыр \"бри\" <с> & мёд </TEXT>"), 12345, {{"vat", "vat10"}});
        // The catalogue names each dish's payment object (a product), as a
        // venue's does: the registers that carry it refuse a position without.
        insertRow(QStringLiteral("kkt_payment_object"), {{"id", 1}, {"system_code", "1"}, {"system_name", "commodity"},
                                                         {"name", "Товар"}, {"created_at", 1}, {"updated_at", 1}});
        store.exec(QStringLiteral("UPDATE menu SET kkt_payment_object_id = 1"));
    }

    // The family's own driver for its type (instead of the scripted one), and
    // one register of legal entity 1 with these settings.
    void startRegister(const QString& type, Kkt::DriverRegistry::Creator creator, const QJsonObject& data)
    {
        Kkt::DriverRegistry::instance().add(type, std::move(creator));
        reg = addRegister(QStringLiteral("Касса 1"), 1, type, data);
        startRegisters(1);
    }

    // An order numbered `number` with a paid receipt of these lines and payments.
    Receipt addOrder(const QString& number, const QList<Line>& lines, const QList<Payment>& payments,
                     const QString& type = Receipt::TYPE_FULL)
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
        for (const Line& line : lines) {
            const int total = int(std::llround(line.price * line.quantity)) - line.discount;
            insertRow(QStringLiteral("receipt_item"),
                      {{"uuid", newUuid()}, {"receipt_uuid", receipt.uuid}, {"menu_id", line.menu},
                       {"price", line.price}, {"menu_price", line.price}, {"quantity", line.quantity},
                       {"total", total}, {"discount_amount", line.discount}, {"discount_receipt", 0},
                       {"markcode", line.markcode.isEmpty() ? QVariant() : QVariant(line.markcode)},
                       {"created_at", 10 + at++}, {"updated_at", 1}});
        }
        for (const Payment& payment : payments)
            insertRow(QStringLiteral("receipt_payment"), {{"uuid", newUuid()}, {"receipt_uuid", receipt.uuid},
                                                         {"payment_type_id", payment.type}, {"amount", payment.amount}});
        return receipt;
    }

    // A screen action on the register: what it answered the screen.
    QStringList action(void (Kkt::Service::*slot)(QString, QJSValue))
    {
        JsCallback callback;
        (kkt.get()->*slot)(reg, callback.function);
        EXPECT_TRUE(waitUntil([&] { return callback.callCount() == 1; }, 60000));
        return callback.last();
    }

    QString cash(Kkt::CashOperation::Kind kind, int amount)
    {
        return failureOf(kkt->execCash(QStringLiteral("le-1"),
                                       Kkt::CashOperation{kind, amount, QStringLiteral("Иванов Пётр"),
                                                          QStringLiteral("770000000001")}));
    }
    QString print(const QStringList& lines)
    {
        auto document = QSharedPointer<TestDocument>::create();
        for (const QString& line : lines)
            document->text(line);
        return failureOf(kkt->exec(QStringLiteral("le-1"), QSharedPointer<Kkt::PrintTask>::create(document, 512, true)));
    }

    // The documents every family's day goes through after the shift is open:
    // cash in, an X report, a sale of 2 x 350.00 at 20 %, 3 x 123.45 at 10 %
    // less 0.05 and a tea without VAT (1220.30: 1000.00 in cash, 220.30 by
    // card), the tea's return and cash out. Each must succeed, but for cash
    // on a family whose register takes none from the terminal: then both
    // cash tasks are refused with `cashRefusal` and reach no register.
    struct DaySales {
        Receipt sale;
        Receipt back;
    };
    DaySales sellTheDay(const QString& cashRefusal = {})
    {
        EXPECT_EQ(cash(Kkt::CashOperation::CashIn, 12345), cashRefusal);
        EXPECT_EQ(action(&Kkt::Service::xReport), QStringList{"false"});
        DaySales day;
        day.sale = addOrder(QStringLiteral("1"), {{1, 35000, 2}, {3, 12345, 3, 5}, {2, 15000, 1}},
                            {{1, 100000}, {2, 22030}});
        EXPECT_EQ(sell(day.sale), QString());
        day.back = addOrder(QStringLiteral("1"), {{2, 15000, 1}}, {{1, 15000}}, Receipt::TYPE_RETURN);
        EXPECT_EQ(failureOf(fiscal->standardSellReturn(day.back, day.sale, {})), QString());
        EXPECT_EQ(cash(Kkt::CashOperation::CashOut, 2001), cashRefusal);
        return day;
    }

    // What a sale whose answer broke left, never sent blind: `made` the
    // documents the register made of it. Flagged for a check where the
    // register could not tell what it made or that the request will never
    // reach it: at most one document, and not sold again. Otherwise none: the
    // register refused it (or nothing reached it, maybe after it was sent
    // again for that), and the sale failed with a text the journal keeps; or
    // one: stored (sent once more where the register proved it never got the
    // first one).
    void expectBrokenSaleEnded(const Receipt& broken, const QString& failure, qsizetype made, int journalBefore)
    {
        QStringList rows;
        for (const QString& row : journal(journalBefore).filter(QRegularExpression("^Sell ")))
            rows << row.section(QLatin1Char(' '), 1, 2);
        const std::string shown = rows.join(QStringLiteral(", ")).toStdString();
        ASSERT_LE(made, 1) << "made twice";
        ASSERT_FALSE(rows.isEmpty());
        const QStringList sentAgain = rows.mid(0, rows.size() - 1);
        if (failure.startsWith(QStringLiteral("Проверьте кассу"))) {
            EXPECT_EQ(rows, QStringList{"0 -15"}) << shown;
            EXPECT_EQ(fiscalRows(broken), QStringList());
            EXPECT_TRUE(sell(broken).startsWith(QStringLiteral("Чек не может быть зарегистрирован"))) << "sold again";
        } else if (made == 0) {
            EXPECT_FALSE(failure.isEmpty());
            EXPECT_EQ(sentAgain.count(QStringLiteral("0 -16")), sentAgain.size()) << shown;
            EXPECT_TRUE(QRegularExpression("^0 -?[1-9][0-9]*$").match(rows.last()).hasMatch()) << shown;
            EXPECT_EQ(fiscalRows(broken), QStringList());
        } else {
            EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
            EXPECT_EQ(rows.last(), QStringLiteral("1 0")) << shown;
            EXPECT_TRUE(rows.size() == 1 || (rows.size() == 2 && rows.first() == QStringLiteral("0 -16"))) << shown;
            EXPECT_EQ(fiscalRows(broken), QStringList{"sell 15000"});
        }
    }

    // A sale of the day's positions (a discounted line among them) that the
    // register refused, repeated from the task journal ("Повторить") once the
    // register takes sales: the repeated row and what the repetition
    // answered the screen. The register refuses it for its closed shift, or
    // for what `refuse` does to it until `allow`.
    struct Repetition
    {
        Receipt sale;
        QString row;
        QStringList answer;
    };
    Repetition repeatRefusedSale(const std::function<void()>& refuse = {}, const std::function<void()>& allow = {})
    {
        if (refuse)
            refuse();
        Repetition done;
        done.sale = addOrder(QStringLiteral("7"), {{1, 35000, 2}, {3, 12345, 3, 5}, {2, 15000, 1}},
                             {{1, 100000}, {2, 22030}});
        EXPECT_FALSE(sell(done.sale).isEmpty()) << "sold with the shift closed";
        flushJournal();
        done.row = column(QStringLiteral("SELECT journal_uuid FROM kkt_task_receipt "
                                         "WHERE json_extract(context, '$.receipt_uuid') = ?"),
                          {done.sale.uuid})
                       .value(0);
        EXPECT_FALSE(done.row.isEmpty()) << "no failed row of the sale";
        if (allow)
            allow();
        else
            EXPECT_EQ(action(&Kkt::Service::openKKtShift).value(0), QStringLiteral("false"));
        done.answer = repeatRow(done.row);
        return done;
    }

    // Repetitions the register restarts in, before and after it made the
    // document (no answer either way; `cutOff` arms that with "before-close"
    // or "after-close", `clear` takes the faults away): the register is asked
    // what it did. The document it made completes the refused row and is the
    // receipt's record; one it never made is sent once more. Either way the
    // sale is on the register once (`made` counts its receipts). Where
    // `registerTells` is false the register can tell neither what it made nor
    // that a request given up on will never reach it: the row and the receipt
    // are flagged for a check and not sold again, and the sale is on the
    // register at most once. The register refuses the sale for what `refuse`
    // does to it.
    void expectCutOffRepetitionsResolved(const std::function<void()>& refuse,
                                         const std::function<void(const QString&)>& cutOff,
                                         const std::function<void()>& clear, const std::function<qsizetype()>& made,
                                         bool registerTells = true)
    {
        EXPECT_EQ(action(&Kkt::Service::openKKtShift).value(0), QStringLiteral("false"));
        for (const QString& when : {QStringLiteral("after-close"), QStringLiteral("before-close")}) {
            SCOPED_TRACE(when.toStdString());
            const qsizetype before = made();
            const Repetition repeated = repeatRefusedSale(refuse, [&cutOff, when] { cutOff(when); });
            clear();
            const QString state = rowState(repeated.row);
            const bool flagged = !registerTells && state.startsWith(QStringLiteral("0:-15:Проверьте кассу"));
            if (flagged) {
                EXPECT_LE(made(), before + 1) << "made twice";
                EXPECT_EQ(fiscalRows(repeated.sale), QStringList());
                EXPECT_TRUE(sell(repeated.sale).startsWith(QStringLiteral("Чек не может быть зарегистрирован")));
            } else {
                EXPECT_EQ(made(), before + 1) << "made twice, or not at all";
                EXPECT_EQ(state, QStringLiteral("1:0:")) << repeated.answer.join(" | ").toStdString();
                EXPECT_EQ(fiscalRows(repeated.sale), QStringList{"sell 122030"});
            }
            const qsizetype after = made();
            EXPECT_EQ(repeatRow(repeated.row).value(0), QStringLiteral("Не удалось повторить задачу"));
            EXPECT_EQ(made(), after);
        }
    }

    // The queue row of the receipt's sale flagged for a check (empty: none).
    QString flaggedRow(const Receipt& receipt)
    {
        return column(QStringLiteral("SELECT uuid FROM kkt_task_queue WHERE state = 3 AND "
                                     "json_extract(context, '$.receipt_uuid') = ?"),
                      {receipt.uuid})
            .value(0);
    }
    // A person found no document of the receipt's flagged sale on the
    // register ("документа нет"): the failure of settling it, empty for none.
    // Sells a receipt of `price(number)` kopecks twice over a link whose
    // connections `refuse` stops taking and `accept` takes again: first with
    // the sale's first run refused (nothing of it written, so the service
    // sends it once more by itself and the register makes it once), then with
    // both runs refused (the sale fails with nothing made). `documents`
    // counts the register's sales; `number` is the last order's number.
    void expectRefusedSalesSentOnceMore(const std::function<void()>& refuse, const std::function<void()>& accept,
                                        const std::function<qsizetype()>& documents,
                                        const std::function<int(int)>& price, int& number)
    {
        Kkt::IDevice* device = kkt->registers()->deviceByUuid(reg);
        ASSERT_NE(device, nullptr);
        const struct
        {
            int refusals; // of the sale's runs, from the first
            QStringList rows;
            bool sold;
        } cases[] = {
            {1, {QStringLiteral("Sell 0 -16 Задание не дошло до ККТ и отправлено снова"), QStringLiteral("Sell 1 0 ")},
             true},
            {2, {QStringLiteral("Sell 0 -16 Задание не дошло до ККТ и отправлено снова"), QStringLiteral("Sell 0 -24 ")},
             false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.refusals);
            // Each run of the sale finds the link refusing; it takes
            // connections again once the driver has answered the run.
            int sent = 0;
            QObject hooks;
            QObject::connect(device, &Kkt::IDevice::taskStartExecute, &hooks,
                             [&](const QString&, const QString& name, const QJsonDocument&) {
                                 if (name == QLatin1String("Sell") && sent++ < c.refusals)
                                     refuse();
                             }, Qt::DirectConnection);
            // The driver answers on its request's thread: the link opens on this one.
            QObject::connect(device, &Kkt::IDevice::_taskExecuted, &hooks, [&] { accept(); });
            const qsizetype before = documents();
            const int rows = int(journal().size());
            ++number;
            const int total = price(number);
            const Receipt receipt = addOrder(QString::number(number), {{2, total, 1}}, {{1, total}});
            const QString failure = sell(receipt);
            EXPECT_EQ(failure.isEmpty(), c.sold) << failure.toStdString();
            EXPECT_EQ(sent, 2) << "sent once, then once more";
            EXPECT_EQ(documents() - before, c.sold ? 1 : 0);
            EXPECT_EQ(fiscalRows(receipt), c.sold ? QStringList{QStringLiteral("sell %1").arg(total)} : QStringList());
            QStringList journaled;
            for (const QString& row : journal(rows).filter(QRegularExpression("^Sell ")))
                journaled << (row.startsWith(QLatin1String("Sell 0 -24 ")) ? QStringLiteral("Sell 0 -24 ") : row);
            EXPECT_EQ(journaled, c.rows);
        }
        // Nothing made of the sale that failed: the next one goes through.
        ++number;
        const int total = price(number);
        const Receipt next = addOrder(QString::number(number), {{2, total, 1}}, {{1, total}});
        EXPECT_EQ(sell(next), QString());
        EXPECT_EQ(fiscalRows(next), QStringList{QStringLiteral("sell %1").arg(total)});
    }

    QString settleNotMade(const Receipt& receipt)
    {
        return failureOf(kkt->dispatcher()->resolveCheck(flaggedRow(receipt), QStringLiteral("чека нет на кассе"),
                                                         UserId, Kkt::TaskDispatcher::CheckFinding::NoDocument));
    }

    // The task journal's rows after `since` rows ("name code message").
    QStringList journal(int since = 0)
    {
        flushJournal();
        return column(QStringLiteral("SELECT name || ' ' || is_completed || ' ' || COALESCE(error_code, 0) || ' ' || "
                                     "COALESCE(error_message, '') FROM kkt_task ORDER BY created_at, rowid"))
            .mid(since);
    }
    // The fiscal rows stored for the receipt: "type total".
    QStringList fiscalRows(const Receipt& receipt)
    {
        flushJournal();
        return column(QStringLiteral("SELECT type || ' ' || kkt_total FROM receipt_fiscal WHERE receipt_uuid = ?"),
                      {receipt.uuid});
    }

    QString reg;
};
