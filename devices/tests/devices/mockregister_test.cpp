// The mock register: receipts checked case by case with their refusal texts,
// synthetic fiscal answers, and the status answer for every other task.

#include "devices/kkt/tasks/baseselltask.h"
#include "devices/kkt/tasks/cashintask.h"
#include "devices/kkt/tasks/cashouttask.h"
#include "devices/kkt/tasks/closeshifttask.h"
#include "devices/kkt/tasks/customtask.h"
#include "devices/kkt/tasks/itask.h"
#include "devices/kkt/tasks/lastdocumenttask.h"
#include "devices/kkt/tasks/openshifttask.h"
#include "devices/kkt/tasks/selltaskitem.h"
#include "devices/kkt/tasks/syncdatatimetask.h"
#include "devices/kkt/tasks/xreporttask.h"
#include "devices/makers/mock/mockkktdevice.h"

#include "eventloop.h"
#include "qtprinters.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QRegularExpression>

using Answer = Kkt::IDevice::PromiseAnswer;

namespace {

// A receipt task that carries its JSON form (what the first maker's
// converter would make of a sale).
class ReceiptTask : public Kkt::ITask
{
public:
    // The Kkt::Sell type given to the base is the mark by which CarriedJson recognises this class,
    // so a different type here would make the builder return an empty object instead of the form.
    explicit ReceiptTask(const QJsonObject& form) : ITask(Kkt::Sell, true), json(form) {}
    QString name() const override { return QStringLiteral("Sell"); }
    QJsonObject json;
};

class CarriedJson : public Kkt::ITaskJsonBuilder
{
public:
    QJsonObject build(const QSharedPointer<Kkt::ITask>& task, int) const override
    {
        // The static_cast is unchecked and rests on one rule: a task of type Kkt::Sell that
        // reaches this builder is a ReceiptTask. Another class of that type would be read as
        // something it is not. Tasks of other types give an empty object.
        return task->type == Kkt::Sell ? static_cast<const ReceiptTask*>(task.data())->json : QJsonObject();
    }
};

// The amount is passed in, not computed, so that a case can make it disagree with price times
// quantity: 33.33 * 3 is 99.99, not 100.
QJsonObject item(double price, double quantity, double amount)
{
    return {{QStringLiteral("price"), price}, {QStringLiteral("quantity"), quantity}, {QStringLiteral("amount"), amount}};
}

// The type is a QJsonValue so that a case can pass the number 0 where the register expects the
// string "0".
QJsonObject payment(const QJsonValue& type, double sum)
{
    return {{QStringLiteral("type"), type}, {QStringLiteral("sum"), sum}};
}

// A sale of 100 paid by card that the register accepts.
QJsonObject goodReceipt()
{
    // The sums agree on purpose: 50 * 2 = 100 for the item, 100 paid, 100 in total. A case that
    // changes one field therefore meets the refusal for that field and not one for a mismatch
    // already present.
    return {{QStringLiteral("type"), QStringLiteral("sell")},
            {QStringLiteral("taxationType"), QStringLiteral("osn")},
            {QStringLiteral("operator"), QJsonObject{{QStringLiteral("name"), QStringLiteral("Иванов")}}},
            {QStringLiteral("items"), QJsonArray{item(50, 2, 100)}},
            {QStringLiteral("payments"), QJsonArray{payment(QStringLiteral("1"), 100)}},
            {QStringLiteral("total"), 100}};
}

class MockRegister : public ::testing::Test
{
protected:
    MockRegister() : device({}, nullptr, std::make_shared<CarriedJson>())
    {
        // The name is expected back as deviceName in the answers to receipts, refused ones
        // included.
        device.row().name = QStringLiteral("Демо");
        device.setWorkInterval(1);
    }

    Answer run(const QSharedPointer<Kkt::ITask>& task)
    {
        // EXPECT_TRUE is used because the ASSERT macros return without a value and cannot stand in
        // a function that returns an Answer. QFuture::result() itself blocks until a result is
        // there.
        const QFuture<Answer> future = device.addTask(task, false);
        EXPECT_TRUE(waitFor(future));
        return future.result();
    }

    Answer sell(const QJsonObject& receipt) { return run(QSharedPointer<ReceiptTask>::create(receipt)); }

    // GoogleTest builds a new fixture for each TEST_F, so document numbers and the last document
    // do not carry over between tests. Within one test, the receipts go to the same device one
    // after another.
    Mock::KktDevice device;
};

} // namespace

TEST_F(MockRegister, ChecksEveryReceipt)
{
    struct Case
    {
        const char* what;
        // Edits a fresh good receipt in place, so a case lists just what differs from it.
        std::function<void(QJsonObject&)> change;
        const char* refusal; // empty: accepted
    };
    // The key is kept as a bare pointer, which holds because the callers pass string literals.
    // QJsonObject::insert replaces a value already there, so the same helper serves to break an
    // existing field.
    const auto set = [](const char* key, const QJsonValue& value) {
        return [key, value](QJsonObject& receipt) { receipt.insert(QLatin1String(key), value); };
    };
    const auto drop = [](const char* key) { return [key](QJsonObject& receipt) { receipt.remove(QLatin1String(key)); }; };
    // Payment type "0" is cash and "1" is card. Card 100 plus cash 50 exceeds the total of 100 by
    // 50, as much as the cash given, and is refused. Cash 60 plus card 50 exceeds it by 10, less
    // than the cash, and is accepted with change. Paying 80 of 100 is accepted too. Where a
    // receipt breaks several rules, the expected text also fixes which check speaks first.
    const QList<Case> cases = {
        {"a good receipt", [](QJsonObject&) {}, ""},
        {"no payments", drop("payments"), "Отсутсвует поле оплаты"},
        {"empty payments", set("payments", QJsonArray()), "Не выбраны типы оплат"},
        {"payments not a list", set("payments", QStringLiteral("cash")), "Не выбраны типы оплат"},
        // Both checks refuse these; the sum check's reason is the one told.
        {"a payment not an object", set("payments", QJsonArray{1}), "Отсутсвует тип оплаты или сумма"},
        {"a payment without type", set("payments", QJsonArray{QJsonObject{{QStringLiteral("sum"), 100}}}),
         "Отсутсвует тип оплаты или сумма"},
        {"payment type 2", set("payments", QJsonArray{payment(QStringLiteral("2"), 100)}), "Неизвестный тип оплаты"},
        {"payment type as a number", set("payments", QJsonArray{payment(0, 100)}), "Неизвестный тип оплаты"},
        {"no operator", drop("operator"), "Обязательное поле operator отсутствует"},
        {"no taxation type", drop("taxationType"), "Обязательное поле taxationType отсутствует"},
        {"operator not an object", set("operator", QStringLiteral("Иванов")), "В operator требуется массив"},
        {"items not a list",
         [](QJsonObject& receipt) {
             // An object in place of the list has no positions to add up, so total and payment are
             // brought to 0 as well. With the sums in agreement, the refusal left to report is the
             // one about the type of items.
             receipt.insert(QStringLiteral("items"), QJsonObject());
             receipt.insert(QStringLiteral("total"), 0);
             receipt.insert(QStringLiteral("payments"), QJsonArray{payment(QStringLiteral("1"), 0)});
         },
         "В items требуется массив"},
        {"an item not an object", set("items", QJsonArray{QStringLiteral("Борщ")}), "Ошибка в позициях"},
        {"a wrong item sum", set("items", QJsonArray{item(33.33, 3, 100)}), "Сумма позиции неверная"},
        {"a text line without amount",
         set("items", QJsonArray{item(50, 2, 100), QJsonObject{{QStringLiteral("text"), QStringLiteral("Спасибо")}}}),
         ""},
        {"total not the items' sum", set("total", 90), "Сумма товаров и сумма чека разная"},
        {"a payment without sum", set("payments", QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("1")}}}),
         "Отсутсвует тип оплаты или сумма"},
        {"overpaid with too little cash",
         set("payments", QJsonArray{payment(QStringLiteral("1"), 100), payment(QStringLiteral("0"), 50)}),
         "Сумма для оплаты превышает чек, сдача невозможна"},
        {"overpaid in cash with change",
         set("payments", QJsonArray{payment(QStringLiteral("0"), 60), payment(QStringLiteral("1"), 50)}), ""},
        {"underpaid", set("payments", QJsonArray{payment(QStringLiteral("1"), 80)}), ""},
        {"a wrong type and wrong sums: the sums are told",
         [](QJsonObject& receipt) {
             // The total of 1 disagrees both with the items (100) and with the payment (100), and
             // type "5" is unknown. The answer must name the items against the total, ahead of the
             // overpayment and the payment type.
             receipt.insert(QStringLiteral("payments"), QJsonArray{payment(QStringLiteral("5"), 100)});
             receipt.insert(QStringLiteral("total"), 1);
         },
         "Сумма товаров и сумма чека разная"},
    };
    for (const Case& c : cases) {
        // The loop body has the same checks for all cases, so this trace is what tells which case
        // failed.
        SCOPED_TRACE(c.what);
        // Built anew for each case, otherwise the changes of earlier cases would pile up.
        QJsonObject receipt = goodReceipt();
        c.change(receipt);
        const Answer answer = sell(receipt);
        // The expected texts are Cyrillic and need decoding from UTF-8. An accepted case gives an
        // empty string, which QString compares equal to a null one, so either form of "no error"
        // passes.
        const QString refusal = QString::fromUtf8(c.refusal);
        EXPECT_EQ(answer.error, refusal);
        EXPECT_EQ(answer.errorCode, refusal.isEmpty() ? 0 : -1);
        // Compares two truth values: a refusal must come with an empty answer object, an
        // acceptance with a filled one.
        EXPECT_EQ(answer.answer.object().isEmpty(), !refusal.isEmpty());
        EXPECT_EQ(answer.deviceName, QStringLiteral("Демо"));
    }
}

TEST_F(MockRegister, AcceptedReceiptsGetSyntheticFiscalData)
{
    // The lambda writes to a local of the test, while the device belongs to the fixture and
    // outlives it. No task may still be running when the test body ends; run() sees to that by
    // waiting for the answer.
    QStringList announced;
    QObject::connect(&device, &Kkt::IDevice::taskStartExecute,
                     [&](QString uuid, QString name, QJsonDocument) { announced.append(name + QLatin1Char(' ') + uuid); });
    QList<QJsonObject> fiscal;
    for (int i = 0; i < 2; ++i)
        fiscal.append(sell(goodReceipt()).answer.object().value(QStringLiteral("fiscalParams")).toObject());
    // Numbered by its fiscal memory, one after the other.
    EXPECT_EQ(fiscal[1].value(QStringLiteral("fiscalDocumentNumber")).toInt(),
              fiscal[0].value(QStringLiteral("fiscalDocumentNumber")).toInt() + 1);
    for (const QJsonObject& params : fiscal) {
        // Both receipts get receipt number 1; of the two numbers, just the document number moves
        // on.
        EXPECT_EQ(params.value(QStringLiteral("fiscalReceiptNumber")).toInt(), 1);
        const int number = params.value(QStringLiteral("fiscalDocumentNumber")).toInt();
        EXPECT_GE(number, 1);
        // The shift number need only have two digits, and the two receipts are not required to
        // share it.
        const int shift = params.value(QStringLiteral("shiftNumber")).toInt();
        EXPECT_TRUE(shift >= 10 && shift <= 99) << shift;
        // The sign must be a JSON string: toString() of a number is empty and would fail the
        // pattern. As a string it also keeps leading zeros and so its ten digits.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{10}$"))
                        .match(params.value(QStringLiteral("fiscalDocumentSign")).toString())
                        .hasMatch());
        // The offset is part of the pattern, so the time has to be written with +03:00 whatever
        // zone the test machine is in.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\+03:00$"))
                        .match(params.value(QStringLiteral("fiscalDocumentDateTime")).toString())
                        .hasMatch());
        EXPECT_EQ(params.value(QStringLiteral("total")).toDouble(), 100);
        EXPECT_EQ(params.value(QStringLiteral("fnNumber")).toString(), QStringLiteral("9999999999992001"));
        EXPECT_EQ(params.value(QStringLiteral("registrationNumber")).toString(), QStringLiteral("0000000001046555"));
    }
    // ASSERT, because the next line indexes both entries. The task name is "Sell" in both, so a
    // difference between them can come from the uuid alone.
    ASSERT_EQ(announced.size(), 2);
    EXPECT_NE(announced[0], announced[1]) << "every execution has its own uuid";

    // Its last document, as LastDocumentTask asks it: the second receipt.
    const Answer last = run(QSharedPointer<Kkt::LastDocumentTask>::create());
    EXPECT_EQ(last.errorCode, 0);
    const QJsonObject document = last.answer.object();
    EXPECT_EQ(document.value(QStringLiteral("document_number")).toInt(),
              fiscal[1].value(QStringLiteral("fiscalDocumentNumber")).toInt());
    EXPECT_EQ(document.value(QStringLiteral("document_type")).toString(), QStringLiteral("sell"));
    // The last document counts in hundredths, unlike the receipt answer above: a total of 100
    // there is 10000 here.
    EXPECT_EQ(document.value(QStringLiteral("total")).toInt(), 10000);
    EXPECT_EQ(document.value(QStringLiteral("fiscal_sign")).toString(),
              fiscal[1].value(QStringLiteral("fiscalDocumentSign")).toString());
    // The default of true makes a missing key fail: open_document has to be present and false.
    EXPECT_EQ(document.value(QStringLiteral("open_document")).toBool(true), false);
}

TEST_F(MockRegister, EveryOtherTaskGetsTheStatusAnswer)
{
    QStringList documents;
    // Kept as compact text, so the comparison below covers the whole document and an extra key
    // would show.
    QObject::connect(&device, &Kkt::IDevice::taskStartExecute, [&](QString, QString, QJsonDocument task) {
        documents.append(QString::fromUtf8(task.toJson(QJsonDocument::Compact)));
    });
    for (const QSharedPointer<Kkt::ITask>& task :
         {QSharedPointer<Kkt::ITask>(QSharedPointer<Kkt::XReportTask>::create(QStringLiteral("Иванов"), QString())),
          QSharedPointer<Kkt::ITask>(QSharedPointer<Kkt::OpenShiftTask>::create(QStringLiteral("Иванов"), QString()))}) {
        const Answer answer = run(task);
        EXPECT_EQ(answer.errorCode, 0);
        const QJsonObject status = answer.answer.object();
        EXPECT_EQ(status.value(QStringLiteral("errors")).toObject().value(QStringLiteral("fn")).toObject()
                      .value(QStringLiteral("description")).toString(),
                  QStringLiteral("Ошибок нет"));
        EXPECT_EQ(status.value(QStringLiteral("status")).toObject().value(QStringLiteral("lastSuccessKeysUpdate")),
                  QStringLiteral("1970-01-01T00:00:00+03:00"));
        // As the default is true, the check passes only if the key is there and false.
        EXPECT_FALSE(status.value(QStringLiteral("warnings")).toObject().value(QStringLiteral("dataForSendIsEmpty")).toBool(true));
    }
    // CarriedJson returns an empty object for these tasks, and what is announced then holds
    // nothing but the type.
    EXPECT_EQ(documents, (QStringList{"{\"type\":\"XReport\"}", "{\"type\":\"OpenShift\"}"}));

    // Its information update succeeds; its service tasks are announced too,
    // under the name of a custom task without a name.
    documents.clear();
    const QFuture<bool> update = device.runServiceTasks();
    ASSERT_TRUE(waitFor(update));
    EXPECT_TRUE(update.result());
    // One announcement for each of the five service tasks. The list was cleared before the update,
    // so the two tasks above are not counted.
    EXPECT_EQ(documents.size(), 5);
    EXPECT_EQ(documents.first(), QStringLiteral("{\"type\":\"Custom\"}"));
    EXPECT_EQ(device.serviceTasks().size(), 5);
    EXPECT_TRUE(device.serviceTasks().contains(device.statusTask()));

    // Disconnecting leaves it connected.
    EXPECT_TRUE(device.isConnected());
    // result() blocks without running an event loop, so this future and the one from
    // ofdDiagnostics() must not depend on this thread's events to finish.
    EXPECT_TRUE(device.kktDisconnect().result());
    EXPECT_TRUE(device.isConnected());
    EXPECT_TRUE(device.ofdDiagnostics().result().isEmpty());
}

// Without a converter of its own it takes the first maker's, and announces
// every task in that form: what the task journal records can be sent to a
// register again as it stands.
TEST(MockRegisterOwnConverter, AnnouncesEachTaskInTheFirstMakersForm)
{
    // One class serves for the sale and the refund, since receiptType, not the class, tells them
    // apart.
    class Sale : public Kkt::BaseSellTask
    {
    public:
        Sale() : BaseSellTask(QStringLiteral("Иванов"), QStringLiteral("7700")) {}
    };
    auto sale = QSharedPointer<Sale>::create();
    sale->taxation = QStringLiteral("osn");
    auto* position = new Kkt::SellTaskItem;
    position->name = QStringLiteral("Борщ");
    // Task amounts are in hundredths: 5000 * 2 = 10000, which the announced document gives as 100.
    position->price = 5000;
    position->amount = 10000;
    position->quantity = 2;
    sale->items.append(position);
    sale->payments.append(Kkt::SellPayment{1, 10000});
    auto refund = QSharedPointer<Sale>::create();
    // The refund has no items or payments, yet is expected to show the same keys as the sale: the
    // lists stay in the document when empty.
    refund->receiptType = Kkt::BaseSellTask::TYPE_RETURN;
    refund->taxation = QStringLiteral("osn");

    struct Case
    {
        QSharedPointer<Kkt::ITask> task;
        const char* type;
        QStringList keys; // sorted
    };
    // The trailing underscore is needed because signed is a C++ keyword.
    const QStringList signed_{QStringLiteral("operator"), QStringLiteral("type")};
    const QStringList receiptKeys{"electronically", "items", "operator", "payments", "postItems", "preItems",
                                  "taxationType", "total", "type", "validateMarkingCodes"};
    // The order matters: the cash-in task is taken again by its index 3 after the loop, so a case
    // inserted before it shifts that index.
    const QList<Case> cases{
        {QSharedPointer<Kkt::OpenShiftTask>::create(QStringLiteral("Иванов"), QString()), "openShift", signed_},
        {QSharedPointer<Kkt::CloseShiftTask>::create(QStringLiteral("Иванов"), QString()), "closeShift", signed_},
        {QSharedPointer<Kkt::XReportTask>::create(QStringLiteral("Иванов"), QString()), "reportX", signed_},
        {QSharedPointer<Kkt::CashInTask>::create(12345, QStringLiteral("Иванов"), QString()), "cashIn",
         {"cashSum", "operator", "type"}},
        {QSharedPointer<Kkt::CashOutTask>::create(500, QStringLiteral("Иванов"), QString()), "cashOut",
         {"cashSum", "operator", "type"}},
        {QSharedPointer<Kkt::SyncDataTimeTask>::create(), "setDateTime", {"dateTime", "type"}},
        {sale, "sell", receiptKeys},
        {refund, "sellReturn", receiptKeys},
        {QSharedPointer<Kkt::CustomTask>::create(QString(), QJsonObject{{"type", "getShiftStatus"}}), "getShiftStatus",
         {"type"}},
    };
    // Checked first because the device below is built without a converter and the expected forms
    // depend on this default.
    ASSERT_TRUE(Mock::KktDevice::defaultConverter());
    Mock::KktDevice device({});
    device.setWorkInterval(1);
    QList<QJsonObject> documents;
    QObject::connect(&device, &Kkt::IDevice::taskStartExecute,
                     [&](QString, QString, QJsonDocument task) { documents.append(task.object()); });
    for (const Case& c : cases) {
        // Cleared for each case, so the first document is the one this task announced.
        documents.clear();
        const QFuture<Answer> answer = device.addTask(c.task, false);
        ASSERT_TRUE(waitFor(answer)) << c.type;
        // ASSERT keeps first() from being called on an empty list. The answer's error code is not
        // looked at in this loop, just the announced form.
        ASSERT_EQ(documents.size(), 1) << c.type;
        EXPECT_EQ(documents.first().value(QStringLiteral("type")).toString(), QLatin1String(c.type));
        QStringList keys = documents.first().keys();
        keys.sort();
        EXPECT_EQ(keys, c.keys) << c.type;
    }
    // The amounts in currency units, the operator named.
    documents.clear();
    ASSERT_TRUE(waitFor(device.addTask(cases.at(3).task, false)));
    // value(0) gives an empty object if nothing was announced, so the check fails instead of
    // reading past the end. The doubles are compared exactly: 12345 must become the double nearest
    // to 123.45, as 12345 / 100.0 does.
    EXPECT_EQ(documents.value(0).value(QStringLiteral("cashSum")).toDouble(), 123.45);
    EXPECT_EQ(documents.value(0).value(QStringLiteral("operator")).toObject().value(QStringLiteral("name")).toString(),
              QStringLiteral("Иванов"));
    documents.clear();
    const QFuture<Answer> sold = device.addTask(sale, false);
    ASSERT_TRUE(waitFor(sold));
    // The converted sale also has to pass the receipt checks: 50 * 2 = 100, paid in full by one
    // payment of 100.
    EXPECT_EQ(sold.result().errorCode, 0) << sold.result().error.toStdString();
    EXPECT_EQ(documents.value(0).value(QStringLiteral("total")).toDouble(), 100);
}
