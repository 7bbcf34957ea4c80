/*
 * Builds a print service and a logic service on top of DeviceFixture, seeds departments and a
 * shift, and offers helpers that store rows, run flows and read back what an emulated printer
 * received. Printer rows go in first and startPrinters() loads them, since a row added later is
 * not seen until the service runs again. Orders belong to the shared shift, and addOrder() hands
 * out the receipt uuid that addItem() needs. runFlow() passes on the services that SetUp()
 * collected, and printedTexts() turns the emulator's record of a job into plain texts.
 */
#pragma once

#include "devicefixture.h"
#include "flows/flowfactory.h"
#include "flows/iflow.h"
#include "printeremulator.h"
#include "repos/logicservice.h"
#include "services/printing/printservice.h"

#include <QJsonArray>
#include <QJsonDocument>

// The fiscal register service, the print service and the flows' services;
// printers are rows of "printer" (ESC/POS ones on printer emulators) that
// startPrinters() loads; departments 1 "Кухня" and 2 "Бар"; an open shift.
class PrintingFixture : public DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        // The service works on pointers to the environment and the register service, so the base
        // SetUp() has to come first and TearDown() has to end this service before them.
        print = std::make_unique<Printing::PrintService>(env.get(), kkt.get());
        logic = std::make_unique<LogicService>(env.get());
        // These pointers do not own anything; the unique_ptr members do, and `services` is of use
        // only while they live.
        services.kktService = kkt.get();
        services.printService = print.get();
        services.logicService = logic.get();
        insertRow(QStringLiteral("department"), {{"id", 1}, {"name", "Кухня"}, {"created_at", 1}});
        insertRow(QStringLiteral("department"), {{"id", 2}, {"name", "Бар"}, {"created_at", 2}});
        // The rows were inserted behind the model's back, so it has to read the table again.
        reload(env->departmentModel);
        shift = newUuid();
        insertRow(QStringLiteral("shift"), {{"uuid", shift}, {"type", "general"}, {"number", 12},
                                           {"created_at", QDateTime::currentSecsSinceEpoch() - 3600}, {"updated_at", 1}});
    }

    void TearDown() override
    {
        // Draining comes while the services still exist. They are then destroyed before the base
        // class takes down what they point to.
        drain();
        print.reset();
        logic.reset();
        DeviceFixture::TearDown();
    }

    // An ESC/POS printer on the emulator (in text mode unless the switches
    // say "type_print"), for the given document switches.
    QString addPosPrinter(const QString& name, const PrinterEmulator& emulator, QJsonObject flags)
    {
        // `flags` is a copy, so the caller's object is untouched. The connection keys overwrite
        // what the caller gave; "type_print" alone is kept if present.
        flags.insert(QStringLiteral("interface"), QStringLiteral("TCP/IP"));
        flags.insert(QStringLiteral("ip_address"), QStringLiteral("127.0.0.1"));
        // The port is read now, so the emulator must already have one when the row is made.
        flags.insert(QStringLiteral("ip_port"), emulator.port());
        if (!flags.contains(QStringLiteral("type_print")))
            flags.insert(QStringLiteral("type_print"), QStringLiteral("text"));
        flags.insert(QStringLiteral("tape_width_pix"), 576);
        flags.insert(QStringLiteral("connect_timeout_ms"), 4000);
        const QString uuid = newUuid();
        insertRow(QStringLiteral("printer"), {{"uuid", uuid}, {"type", "pos"}, {"name", name},
                                             {"data", QString::fromUtf8(QJsonDocument(flags).toJson())},
                                             {"created_at", 1}, {"updated_at", 1}});
        return uuid;
    }

    // Runs the print service and waits for its load of the printers.
    void startPrinters(int expected)
    {
        // The row count alone can't tell that a load has ended: with `expected` 0 it is right
        // before the load starts. The model's reset signal is awaited instead, connected before
        // run() so that an early reset is not missed.
        bool loaded = false;
        const QMetaObject::Connection reset =
            QObject::connect(print->factory(), &QAbstractItemModel::modelReset, [&loaded] { loaded = true; });
        print->run();
        EXPECT_TRUE(waitUntil([&] { return loaded; }));
        // The lambda refers to a local variable, so it must not outlive this call; a later reset
        // would write to a dead stack slot.
        QObject::disconnect(reset);
        // A failed ASSERT leaves this helper only; the calling test goes on.
        ASSERT_EQ(print->factory()->rowCount(), expected);
    }

    // Runs a flow by key and waits for its result list, as texts.
    QStringList runFlow(const QString& key, const QJsonObject& args = {})
    {
        std::unique_ptr<IFlow> flow(FlowFactory::create(key, env.get(), services, args));
        QFuture<QList<QJSValue>> future = flow->run();
        EXPECT_TRUE(waitFor(future, 60000));
        QStringList texts;
        // result() would block on an unfinished future. After a timeout the test has already
        // failed, and the list comes back empty.
        if (future.isFinished())
            for (const QJSValue& value : future.result())
                texts << value.toString();
        settle();
        return texts;
    }

    // The texts an ESC/POS job printed, trimmed, in order.
    static QStringList printedTexts(PrinterEmulator& emulator, int job)
    {
        QStringList texts;
        for (const QString& line : emulator.jobLines(job)) {
            if (!line.startsWith(QLatin1String("text ")))
                continue;
            // A JSON document needs an array or object at its top, hence the brackets: the line
            // `text "Бар"` becomes `["Бар"]` and yields Бар. Lines of other kinds are skipped.
            const QJsonDocument value = QJsonDocument::fromJson("[" + line.mid(5).toUtf8() + "]");
            texts << value.array().at(0).toString().trimmed();
        }
        return texts;
    }

    // An order (number `number`, table "5" in hall "Зал") with one receipt.
    QString addOrder(const QString& number, QString* receipt, const QVariantMap& extra = {})
    {
        // Returns the order's uuid and writes the receipt's through `receipt`, which must not be
        // null. Entries of `extra` replace the order's defaults and don't touch the receipt.
        const QString order = newUuid();
        QVariantMap row{{"uuid", order}, {"number", number}, {"shift_uuid", shift}, {"created_by", UserId},
                        {"created_at", QDateTime::currentSecsSinceEpoch() - 600}, {"updated_at", 100}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            row.insert(it.key(), it.value());
        insertRow(QStringLiteral("order"), row);
        *receipt = newUuid();
        insertRow(QStringLiteral("receipt"), {{"uuid", *receipt}, {"shift_uuid", shift}, {"order_uuid", order},
                                             {"legal_entity_uuid", "le-1"}, {"type", "full"}, {"created_at", 1},
                                             {"updated_at", 1}});
        return order;
    }

    QString addItem(const QString& receipt, int menu, double quantity, int price, const QVariantMap& extra = {})
    {
        const QString uuid = newUuid();
        // The total drops its fraction: price 1001 and quantity 1.5 give 1501. A test that needs
        // another total passes it in `extra`, which is applied last.
        QVariantMap row{{"uuid", uuid}, {"receipt_uuid", receipt}, {"menu_id", menu}, {"quantity", quantity},
                        {"price", price}, {"menu_price", price}, {"total", int(price * quantity)},
                        {"discount_amount", 0}, {"discount_receipt", 0}, {"in_work", 0},
                        {"created_at", ++m_itemTime}, {"updated_at", 1}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            row.insert(it.key(), it.value());
        insertRow(QStringLiteral("receipt_item"), row);
        return uuid;
    }

    std::unique_ptr<Printing::PrintService> print;
    std::unique_ptr<LogicService> logic;
    AppServices services;
    // Uuid of the shift that SetUp() stored; orders and receipts refer to it.
    QString shift;

private:
    // Raised before each use, so the first item gets 1001, the next 1002, and items keep a
    // definite order by creation time.
    int m_itemTime = 1000;
};
