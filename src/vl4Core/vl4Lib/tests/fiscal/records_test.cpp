// The stored forms of the fiscal register service: a queued task's JSON form
// (and the refusal of a form it did not write), the register row, the
// receipt's print data with its weighed-position split, and the fiscal data
// of every register family in hundredths.

#include "devicefixture.h"

#include "devices/kkt/tasks/cashintask.h"
#include "devices/kkt/tasks/cashouttask.h"
#include "devices/kkt/tasks/closeshifttask.h"
#include "devices/kkt/tasks/customtask.h"
#include "devices/kkt/tasks/openshifttask.h"
#include "devices/kkt/tasks/printtask.h"
#include "devices/kkt/tasks/syncdatatimetask.h"
#include "devices/kkt/tasks/xreporttask.h"
#include "devices/makers/mock/mockkktdevice.h"
#include "devices/kkt/tasks/selltaskattribute.h"
#include "devices/kkt/tasks/selltaskitem.h"
#include "devices/makers/kassatka/kassatkaanswereparser.h"
#include "devices/makers/mitsu/mitsuanswerparser.h"
#include "devices/makers/orbek/orbekanswereparser.h"
#include "devices/makers/rrelectro/rrelectroanswereparser.h"
#include "devices/printing/documents/doctext.h"
#include "services/kkt/printkktreceipt.h"
#include "services/kkt/selltask.h"
#include "services/kkt/synckktdevice.h"
#include "services/kkt/taskcodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>

namespace {

// The sale is encoded, decoded and encoded again. Equal forms show that decode loses nothing that
// encode wrote, but a field encode left out would be missing from both, so the sums are also
// compared one by one with literal values.
TEST(TaskCodec, AReceiptSurvivesItsFormWhole)
{
    Kkt::SellTask sale;
    sale.operatorName = QStringLiteral("Иванов Пётр");
    sale.operatorVatin = QStringLiteral("770000000001");
    sale.receiptType = Kkt::BaseSellTask::TYPE_RETURN;
    sale.correction = true;
    sale.taxation = QStringLiteral("usn");
    sale.clientEmail = QStringLiteral("a@b.c");
    sale.print = false;
    sale.payments = {{0, 1500}, {1, 2000}};
    auto* attribute = new Kkt::SellTaskAttribute;
    attribute->value = QStringLiteral("4021455");
    sale.items.append(attribute);
    auto* item = new Kkt::SellTaskItem;
    item->name = QStringLiteral("Борщ(без сметаны)");
    // Two portions at 35000 make 70000. The menu price is 1000 higher, and over two portions that
    // is the 2000 of totalDiscount.
    item->price = 35000;
    item->amount = 70000;
    item->quantity = 2;
    item->menuPrice = 36000;
    item->totalDiscount = 2000;
    item->markcode = QStringLiteral("0104600");
    sale.items.append(item);
    // 0.323 x 30030 is 9699.69, stored as the whole sum 9700. The quantity has no exact binary
    // form, so this position also shows whether the JSON number gives the same double back.
    auto* weighed = new Kkt::SellTaskItem;
    weighed->name = QStringLiteral("Сёмга");
    weighed->price = 30030;
    weighed->amount = 9700;
    weighed->quantity = 0.323;
    weighed->isBulk = true;
    weighed->totalDiscount = 97;
    sale.items.append(weighed);
    // Printed text around the positions is covered by the comparison of the two forms alone; the
    // checks further down look at positions and payments.
    sale.preItems.append(new Printing::DocText(QStringLiteral("ЗАКАЗ №5"), Qt::AlignCenter, true, true));

    const QJsonObject form = Kkt::TaskCodec::encode(sale);
    QString error;
    const QSharedPointer<Kkt::ITask> back = Kkt::TaskCodec::decode(form, &error);
    // Stops here on a refused form, since the lines below dereference the task.
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(Kkt::TaskCodec::encode(*back), form);
    // A sale replayed from its form carries the sums it was made with.
    const auto& replayed = static_cast<const Kkt::BaseSellTask&>(*back);
    QStringList positions;
    // The list mixes record kinds: the attribute appended first is skipped, and the two positions
    // keep their order.
    for (const Kkt::SellRecord* record : replayed.items) {
        if (record->kind != Kkt::SellPosition)
            continue;
        // The static cast is valid only because kind was checked just above; nothing checks the
        // type at run time.
        const auto* position = static_cast<const Kkt::SellTaskItem*>(record);
        // 17 significant digits tell any two doubles apart, so a quantity changed in its last bit
        // shows up. That is why 0.323 is expected as 0.32300000000000001.
        positions << QStringLiteral("%1 %2 x %3 = %4, menu %5, discount %6, bulk %7")
                         .arg(position->name)
                         .arg(position->price)
                         .arg(position->quantity, 0, 'g', 17)
                         .arg(position->amount)
                         .arg(position->menuPrice)
                         .arg(position->totalDiscount)
                         .arg(int(position->isBulk));
    }
    // The weighed position was given no menu price, and it comes back as 0 rather than as its own
    // price.
    EXPECT_EQ(positions, (QStringList{"Борщ(без сметаны) 35000 x 2 = 70000, menu 36000, discount 2000, bulk 0",
                                      "Сёмга 30030 x 0.32300000000000001 = 9700, menu 0, discount 97, bulk 1"}));
    ASSERT_EQ(replayed.payments.size(), 2);
    EXPECT_EQ(replayed.payments.at(0).kind, 0);
    EXPECT_EQ(replayed.payments.at(0).sum, 1500);
    EXPECT_EQ(replayed.payments.at(1).kind, 1);
    EXPECT_EQ(replayed.payments.at(1).sum, 2000);
    // The name follows the receipt type and says nothing of the correction flag; the operation
    // below shows that the flag came through as well.
    EXPECT_EQ(back->name(), QStringLiteral("SellReturn"));
    EXPECT_TRUE(back->journaled);
    EXPECT_EQ(static_cast<const Kkt::BaseSellTask&>(*back).operation(), Kkt::BaseSellTask::SaleReturnCorrection);
}

TEST(TaskCodec, KeepsWhatCanBeReplayedAndRefusesWhatItDidNotWrite)
{
    EXPECT_EQ(Kkt::TaskCodec::encode(Kkt::CashInTask(100, "И", "1")).value("sum").toInt(), 100);
    // An empty form is how encode says that a task is not kept for replay, so a caller has to
    // check for it before storing.
    EXPECT_TRUE(Kkt::TaskCodec::encode(Kkt::PrintTask({}, 256, true)).isEmpty());

    // Each form breaks one rule, and field is the word the error has to contain. Values are not
    // converted: the sum "100" is refused for being text. A quantity may have a fraction (1.5),
    // while the amount beside it may not (150.5).
    const struct
    {
        const char* form;
        const char* field;
    } refused[] = {
        {R"({"operatorName":"x"})", "kind"},
        {R"({"kind":99})", "kind"},
        {R"({"kind":2,"sum":"100"})", "sum"},
        {R"({"kind":2,"sum":-5})", "sum"},
        {R"({"kind":14,"body":[1]})", "body"},
        {R"({"kind":8,"payments":[{"kind":3,"sum":1}]})", "kind"},
        // No sum of a sale is below zero, and none has a fraction of a kopeck.
        {R"({"kind":8,"payments":[{"kind":0,"sum":-1}]})", "sum"},
        {R"({"kind":8,"payments":[{"kind":0,"sum":1.5}]})", "sum"},
        {R"({"kind":8,"items":[{"record":"position","price":-1,"amount":0,"quantity":1}]})", "price"},
        {R"({"kind":8,"items":[{"record":"position","price":100,"amount":150.5,"quantity":1.5}]})", "amount"},
        {R"({"kind":8,"items":[{"record":"shell","name":"x"}]})", "record"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.form);
        QString error;
        EXPECT_FALSE(Kkt::TaskCodec::decode(QJsonDocument::fromJson(c.form).object(), &error));
        // Checking the error as well as the null result catches a form that was refused for some
        // other reason than the one meant.
        EXPECT_TRUE(error.contains(QLatin1String(c.field))) << error.toStdString();
    }
}

// The form stored for each kind of task that is kept is, byte for byte, the
// text QJsonDocument writes for it, and it reads back into the same task.
TEST(TaskCodec, EachKeptKindIsStoredAsTheTextOfItsForm)
{
    // The texts of this sale hold the characters JSON has to escape: a quote in the operator's
    // name, a backslash in the correction number, a line break in the attribute and a tab in the
    // item's name. Non-Latin letters are there too.
    auto sale = QSharedPointer<Kkt::SellTask>::create();
    sale->operatorName = QStringLiteral("Иванов \"Пётр\"");
    sale->clientPhone = QStringLiteral("+79990000000");
    sale->correctionType = QStringLiteral("self");
    sale->correctionBaseNumber = QStringLiteral("12\\3");
    sale->correctionBaseDate = 1700000000;
    sale->payments = {{0, 500}};
    auto* attribute = new Kkt::SellTaskAttribute;
    attribute->value = QStringLiteral("line\nbreak");
    attribute->print = false;
    sale->items.append(attribute);
    auto* item = new Kkt::SellTaskItem;
    item->name = QStringLiteral("Сыр\tвесовой");
    item->price = 1000;
    item->amount = 500;
    item->isBulk = true;
    item->quantity = 0.5;
    item->vat = QStringLiteral("vat10");
    item->paymentObject = 1;
    item->horeca = true;
    item->reqId = QStringLiteral("req");
    sale->items.append(item);
    sale->postItems.append(new Printing::DocText(QStringLiteral("Спасибо"), Qt::AlignLeft, false, false));
    // One task of each kind that has a stored form; a new kind that is to be kept needs a row
    // here. The custom task adds a nested object and a number with a fraction, 2.5.
    const struct
    {
        const char* name;
        QSharedPointer<Kkt::ITask> task;
    } cases[] = {
        {"sale", sale},
        {"cash in", QSharedPointer<Kkt::CashInTask>::create(101, QStringLiteral("И"), QStringLiteral("1"))},
        {"cash out", QSharedPointer<Kkt::CashOutTask>::create(102, QStringLiteral("И"), QStringLiteral("1"))},
        {"open shift", QSharedPointer<Kkt::OpenShiftTask>::create(QStringLiteral("И"), QStringLiteral("1"))},
        {"close shift", QSharedPointer<Kkt::CloseShiftTask>::create(QStringLiteral("И"), QStringLiteral("1"))},
        {"x report", QSharedPointer<Kkt::XReportTask>::create(QStringLiteral("И"), QStringLiteral("1"))},
        {"clock", QSharedPointer<Kkt::SyncDataTimeTask>::create()},
        {"custom", QSharedPointer<Kkt::CustomTask>::create(QStringLiteral("Настройка"),
                                                           QJsonObject{{"type", "setParameter"}, {"value", 2.5}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray text = Kkt::TaskCodec::formText(*c.task);
        const QJsonObject form = QJsonDocument::fromJson(text).object();
        // Text that does not parse gives an empty object, so broken JSON stops here instead of
        // failing less clearly below.
        ASSERT_FALSE(form.isEmpty());
        // The text is parsed and written again by Qt, and the bytes must match. As QJsonObject
        // keeps its keys sorted, formText has to write them in that order too, with the same
        // escapes and number format and no spaces; a key written twice would also show.
        EXPECT_EQ(text, QJsonDocument(form).toJson(QJsonDocument::Compact));
        QString error;
        const QSharedPointer<Kkt::ITask> back = Kkt::TaskCodec::decode(form, &error);
        ASSERT_TRUE(back) << error.toStdString();
        EXPECT_EQ(back->name(), c.task->name());
        // The decoded task must give the same bytes, so a task can be stored, read and stored
        // again without its text drifting.
        EXPECT_EQ(Kkt::TaskCodec::formText(*back), text);
    }
    // The text of a task that is not kept is empty, not "{}", matching the empty form from encode.
    EXPECT_TRUE(Kkt::TaskCodec::formText(Kkt::PrintTask({}, 256, true)).isEmpty());
}

// The correction flag changes the operation but never the name: "full" is Sell with or without it,
// while the operation goes from Sale to SaleCorrection.
TEST(SellTaskName, ByTheReceiptTypeAlone)
{
    // The last two rows fix the fallback. Types are matched by exact case, so "Return" is as
    // unknown as an empty type, and both give a plain Sale even with the correction flag set.
    const struct
    {
        const char* type;
        bool correction;
        const char* name;
        Kkt::BaseSellTask::Operation operation;
    } cases[] = {
        {"full", false, "Sell", Kkt::BaseSellTask::Sale},
        {"full", true, "Sell", Kkt::BaseSellTask::SaleCorrection},
        {"return", true, "SellReturn", Kkt::BaseSellTask::SaleReturnCorrection},
        {"buy", false, "Buy", Kkt::BaseSellTask::Purchase},
        {"buy_return", true, "BuyReturn", Kkt::BaseSellTask::PurchaseReturnCorrection},
        {"Return", true, "Sell", Kkt::BaseSellTask::Sale},
        {"", true, "Sell", Kkt::BaseSellTask::Sale},
    };
    for (const auto& c : cases) {
        Kkt::SellTask task;
        task.receiptType = QString::fromUtf8(c.type);
        task.correction = c.correction;
        EXPECT_EQ(task.name(), QString::fromUtf8(c.name)) << c.type;
        EXPECT_EQ(task.operation(), c.operation) << c.type;
    }
}

// The families report totals differently: Orbek and RRElectro as a number in units, Mitsu as text
// in units, Kassatka already in hundredths. Each parser has to bring its own to hundredths, and
// scaling Kassatka's would make it a hundred times too large.
TEST(FiscalData, EveryFamilyGivesTheTotalInHundredths)
{
    // 123.455 is 12345.5 hundredths, a half that must round up to 12346; cutting it off would give
    // 12345.
    const QJsonObject params{{"fiscalParams", QJsonObject{{"fiscalDocumentNumber", 12}, {"fiscalDocumentSign", "77"},
                                                          {"fiscalReceiptNumber", 3}, {"shiftNumber", 5},
                                                          {"total", 123.455}}}};
    EXPECT_EQ(OrbekAnswereParser().parse(params).total, 12346.0);
    EXPECT_EQ(RRElectroAnswereParser().parse(params).total, 12346.0);
    EXPECT_EQ(OrbekAnswereParser().parse(params).documentSign, QStringLiteral("77"));

    const KktFiscalResult kassatka = KassatkaAnswereParser().parse(
        {{"GrandTotal", 1050}, {"FiscalDocNumber", 4}, {"FiscalSign", "99"}, {"TurnNumber", 2},
         {"Date", QJsonObject{{"Year", 2024}, {"Month", 3}, {"Day", 1}}},
         {"Time", QJsonObject{{"Hour", 12}, {"Minute", 0}, {"Second", 0}}}});
    EXPECT_EQ(kassatka.total, 1050.0);
    // Nothing in this answer is taken for a receipt number, so the field stays 0; the TurnNumber
    // of 2 must not end up in it.
    EXPECT_EQ(kassatka.receiptNumber, 0);

    // The answer is XML text under one key, with the values in the attributes of the OK element:
    // TOTAL 99.99 becomes 9999, CHECK the receipt number and FD the document number.
    const KktFiscalResult mitsu = Mitsu::AnswerParser().parse(
        {{"xml", R"(<OK CHECK="15" TOTAL="99.99" FD="301" FP="1122" DATE="2024-03-01" TIME="12:30"/>)"}});
    EXPECT_EQ(mitsu.total, 9999.0);
    EXPECT_EQ(mitsu.receiptNumber, 15);
    EXPECT_EQ(mitsu.documentNumber, 301);
    // An answer without an OK element gives a zero total instead of failing.
    EXPECT_EQ(Mitsu::AnswerParser().parse({{"xml", "<ERROR/>"}}).total, 0.0);
}

// Answers with numbers no register gives (a broken or foreign answer) are read
// without overflowing: a total keeps its size, a sign or date that cannot be
// one becomes none.
TEST(FiscalData, NumbersBeyondAnyRegistersRangeAreReadWithoutOverflow)
{
    // 1e17 units are 1e19 hundredths, more than a 64-bit signed integer holds, so the conversion
    // has to stay in doubles. 1e306 still fits once multiplied, but 1e308 times 100 is beyond the
    // largest double and gives 0, not infinity.
    struct Total
    {
        double units;
        double hundredths;
    };
    for (const Total& t : {Total{1e17, 1e19}, Total{-1e17, -1e19}, Total{1e19, 1e21}, Total{9.99e11, 99900000000000.0},
                           Total{1e306, 1e308}, Total{1e308, 0}})
        EXPECT_EQ(Kkt::hundredthsOfUnits(t.units), t.hundredths) << t.units;
    // The same limit is tried through whole parsers, since one that went through an integer on its
    // own would still overflow. The Mitsu total below also shows that exponent notation is read
    // from text.
    EXPECT_EQ(OrbekAnswereParser().parse({{"fiscalParams", QJsonObject{{"total", 1e17}}}}).total, 1e19);
    EXPECT_EQ(Mitsu::AnswerParser().parse({{"xml", R"(<OK CHECK="1" TOTAL="1e17"/>)"}}).total, 1e19);

    // A sign is a whole number from 0 up to the largest unsigned 32-bit value, 4294967295, which
    // must still pass. Too large, negative or fractional values become the text "0", and so does a
    // negative number given as a string.
    struct Sign
    {
        QJsonValue value;
        const char* text;
    };
    for (const Sign& c : {Sign{1e19, "0"}, Sign{-5.0, "0"}, Sign{1234567890.5, "0"}, Sign{"-5", "0"},
                          Sign{4294967295.0, "4294967295"}})
        EXPECT_EQ(KassatkaAnswereParser().parse({{"FiscalSign", c.value}}).documentSign, QString::fromLatin1(c.text))
            << c.text;

    // The first year is the largest 32-bit integer, where further arithmetic would overflow. 8000
    // is a year the calendar has, yet it is read as no date too.
    for (const int year : {2147483647, -1, 8000}) {
        const QJsonObject stamp{{"Date", QJsonObject{{"Year", year}, {"Month", 1}, {"Day", 1}}}};
        EXPECT_EQ(KassatkaAnswereParser().parse({{"Date", stamp}}).documentDateTime, 0) << year;
    }
}

// 0.333 x 30030 is 9999.99, not the 10000 charged. The split gives 0.01 x 30029 = 300.29, rounded
// to 300, and 0.323 x 30030 = 9699.69, rounded to 9700, which add up to 10000 while the quantities
// still add up to 0.333.
TEST(WeighedSplit, TwoPositionsWhoseRoundedProductsAddUpToTheSum)
{
    Kkt::SellTaskItem item;
    item.isBulk = true;
    item.quantity = 0.333;
    item.price = 30030;
    item.amount = 10000;
    item.totalDiscount = 100;
    Kkt::SellTaskItem first;
    Kkt::SellTaskItem second;
    ASSERT_TRUE(Kkt::PrintKktReceipt::splitWeighed(item, &first, &second));
    EXPECT_DOUBLE_EQ(first.quantity, 0.01);
    EXPECT_EQ(first.price, 30029);
    EXPECT_EQ(first.amount, 300);
    // Compared with a tolerance, because decimal fractions such as 0.333 and 0.01 are inexact in
    // binary and what is left of the quantity may differ in its last bits.
    EXPECT_NEAR(second.quantity, 0.323, 1e-9);
    EXPECT_EQ(second.price, 30030);
    EXPECT_EQ(second.amount, 9700);
    // Whatever the shares are rounded to, no kopeck of the discount may be lost or added.
    EXPECT_EQ(first.totalDiscount + second.totalDiscount, 100);
}

// What a receipt hands the register, read from the store: each position's unit
// price (the sum over the quantity, half up), quantity, sum, menu price and
// discount; rows of one dish at one price as one position; a weighed position
// whose sum is no product of price and quantity as two positions that add up
// to it, with the discount shared out; a counted one never split; and the
// cash payment with the change the guest was given back.
class ReceiptPositions : public DeviceFixture
{
};

TEST_F(ReceiptPositions, ThePositionsAndPaymentsAreTheStoresToTheKopeck)
{
    // The type text decides the payment kind handed to the register: the results below have cash
    // as kind 0 and cashless as kind 1.
    insertRow(QStringLiteral("payment_type"), {{"id", 1}, {"type", "cash"}, {"name", "Наличные"}, {"icon", ""}});
    insertRow(QStringLiteral("payment_type"), {{"id", 2}, {"type", "cashless"}, {"name", "Карта"}, {"icon", ""}});
    addMenu(1, QStringLiteral("Борщ"), 35000, {{"vat", "vat20"}});
    addMenu(2, QStringLiteral("Чай"), 5000, {{"vat", "none"}});
    addMenu(3, QStringLiteral("Сёмга"), 30030, {{"vat", "vat10"}, {"is_bulk", 1}, {"measurement_code", 166}});
    addMenu(4, QStringLiteral("Сыр"), 20000, {{"vat", "vat10"}, {"is_bulk", 1}, {"measurement_code", 166}});
    struct Row
    {
        int menu;
        int price;
        int menuPrice;
        double quantity;
        int total;
        int itemDiscount;
        int receiptDiscount;
    };
    // The two rows of menu 1 become one position: 66666 + 33333 = 99999 for three, with the item
    // and receipt discounts of both added, 3000 + 334 + 1500 + 167 = 5001. The second row's 5000.5
    // rounds up to 5001, and although 2 x 5001 is 10002 it stays one position with its sum of
    // 10001, being counted and not weighed.
    const Row rows[] = {
        {1, 33333, 35000, 2, 66666, 3000, 334},  // three portions less 50.01, in two rows
        {2, 5001, 5000, 2, 10001, 0, 0},         // 100.01 for two: 50.005 a cup
        {1, 33333, 35000, 1, 33333, 1500, 167},
        {3, 30030, 30030, 0.333, 10000, 50, 50}, // 0.333 kg for 100.00, 99.9999 at the price
        {4, 20000, 20000, 0.5, 10000, 0, 0},     // an exact product stays one position
    };
    const QString receiptUuid = newUuid();
    // Gives the rows rising creation times in the order of the table, so that they do not tie.
    int at = 0;
    for (const Row& row : rows) {
        insertRow(QStringLiteral("receipt_item"),
                  {{"uuid", newUuid()}, {"receipt_uuid", receiptUuid}, {"menu_id", row.menu}, {"price", row.price},
                   {"menu_price", row.menuPrice}, {"quantity", row.quantity}, {"total", row.total},
                   {"discount_amount", row.itemDiscount}, {"discount_receipt", row.receiptDiscount},
                   {"created_at", 10 + at++}, {"updated_at", 1}});
    }
    // Cash 100000 and card 30000 cover the 130000 of the rows exactly; the change is not part of
    // the stored payments.
    insertRow(QStringLiteral("receipt_payment"),
              {{"uuid", newUuid()}, {"receipt_uuid", receiptUuid}, {"payment_type_id", 1}, {"amount", 100000}});
    insertRow(QStringLiteral("receipt_payment"),
              {{"uuid", newUuid()}, {"receipt_uuid", receiptUuid}, {"payment_type_id", 2}, {"amount", 30000}});

    Kkt::PrintKktReceipt receipt;
    receipt.receiptUuid = receiptUuid;
    // The change comes from the caller and has to be set before the read, which adds it to the
    // cash: 100000 + 500 = 100500 handed over, with the card left at 30000.
    receipt.change = 500;
    receipt.readHere();

    QStringList positions;
    qint64 sum = 0;
    for (const Kkt::SellRecord* record : receipt.items) {
        // Checked before the cast below, which is valid for positions only.
        ASSERT_EQ(record->kind, Kkt::SellPosition);
        const auto* item = static_cast<const Kkt::SellTaskItem*>(record);
        positions << QStringLiteral("%1 %2 x %3 = %4, menu %5, discount %6")
                         .arg(item->name)
                         .arg(item->price)
                         .arg(item->quantity, 0, 'g', 12)
                         .arg(item->amount)
                         .arg(item->menuPrice)
                         .arg(item->totalDiscount);
        sum += item->amount;
    }
    // The split weighed position shares its discount of 100 by sum: 300 of 10000 takes 3, and 9700
    // takes 97. The cheese is weighed too, but 0.5 x 20000 is exactly its sum, so it is not split.
    EXPECT_EQ(positions, (QStringList{"Борщ 33333 x 3 = 99999, menu 35000, discount 5001",
                                      "Чай 5001 x 2 = 10001, menu 5000, discount 0",
                                      "Сёмга 30029 x 0.01 = 300, menu 30030, discount 3",
                                      "Сёмга 30030 x 0.323 = 9700, menu 30030, discount 97",
                                      "Сыр 20000 x 0.5 = 10000, menu 20000, discount 0"}));
    EXPECT_EQ(sum, 130000);

    // Sums are gathered by kind, so the check does not depend on the order of the payments.
    QMap<int, int> payments;
    for (const Kkt::SellPayment& payment : receipt.payments)
        payments[payment.kind] += payment.sum;
    EXPECT_EQ(payments, (QMap<int, int>{{0, 100500}, {1, 30000}}));
}

class RegisterRows : public DeviceFixture
{
};

TEST_F(RegisterRows, TheRegisterRowsFormsAndTheListsLoad)
{
    addRegister(QStringLiteral("Мок"), 1);
    addRegister(QStringLiteral("Тест"), 2, QStringLiteral("rr_electro"), {});
    addRegister(QStringLiteral("Чужой"), 2, QStringLiteral("Kassatka"), {});
    insertRow(QStringLiteral("kkt"), {{"uuid", "gone"}, {"name", "Удалён"}, {"type", "orbek"}, {"data", "{}"},
                                     {"deleted_at", 5}, {"created_at", 1}, {"updated_at", 1}});
    insertRow(QStringLiteral("kkt"), {{"uuid", "other"}, {"name", "Другой терминал"}, {"type", "orbek"},
                                     {"data", "{\"is_mock\":true}"}, {"terminal_user_id", 99}, {"created_at", 1}, {"updated_at", 1}});
    // Started only once the rows are in the table, as the list is loaded from there.
    startRegisters(2);
    EXPECT_EQ(qobject_cast<Mock::KktDevice*>(kkt->registers()->deviceAt(0)) != nullptr, true);
    EXPECT_EQ(kkt->registers()->deviceAt(1)->name(), QStringLiteral("Тест"));
    // After the load the row marked deleted is gone from the table, while the row of another
    // terminal stays: it is not this terminal's to remove.
    EXPECT_EQ(count(QStringLiteral("kkt"), QStringLiteral("uuid = 'gone'")), 0);
    EXPECT_EQ(count(QStringLiteral("kkt"), QStringLiteral("uuid = 'other'")), 1);
    // The roles are written as plain numbers on purpose of the check: inserting a role in the
    // middle of the list would shift the others and fail here.
    const QModelIndex first = kkt->registers()->index(0);
    EXPECT_EQ(kkt->registers()->data(first, 262).toString(), QStringLiteral("ООО Кухня"));
    EXPECT_EQ(kkt->registers()->data(first, 263).toString(), QStringLiteral("Текущий пользователь"));
    EXPECT_TRUE(kkt->registers()->data(first, 297).toBool()) << "the mock register is the test register";
    EXPECT_EQ(kkt->registers()->data(first, 298).toString(), QString()) << "no receipt to check";
    // A count of nothing is the integer 0, unlike the invalid value of the unknown role 300 below.
    EXPECT_EQ(kkt->registers()->data(first, 299), QVariant(0)) << "no receipt to check, counted";
    EXPECT_FALSE(kkt->registers()->data(first, 300).isValid());

    Kkt::SyncKktDevice record;
    record.fromDevice(kkt->registers()->deviceAt(0));
    // The quotes in the name have to come through toJson and fromJson unchanged.
    record.row.name = QStringLiteral("Касса 'Бар'");
    const QJsonObject json = record.toJson();
    EXPECT_EQ(json.value("legal_entity_id").toInt(), 1);
    EXPECT_TRUE(json.value("terminal_user_id").isNull());
    EXPECT_TRUE(json.value("deleted_at").isNull());
    EXPECT_TRUE(json.value("serial_number").isNull() || json.value("serial_number").isString());
    // The data field is JSON text inside a string, not a nested object, so it is parsed separately
    // and compared by content.
    EXPECT_EQ(QJsonDocument::fromJson(json.value("data").toString().toUtf8()).object(), QJsonObject({{"is_mock", true}}));
    // Columns and values must stay equal in number; a field added to one list needs its
    // counterpart in the other, and both counts here raised.
    EXPECT_EQ(record.columns().size(), 29);
    EXPECT_EQ(record.sqlValues().size(), 29);
    Kkt::SyncKktDevice back;
    ASSERT_TRUE(back.fromJson(json));
    EXPECT_EQ(back.toJson(), json);
}

TEST_F(RegisterRows, AFailedOutboxWriteLeavesNeitherRowNorListChange)
{
    startRegisters(0);
    // ABORT undoes only the statement that failed and leaves the transaction open with its earlier
    // changes. A register row written before the outbox entry therefore disappears only if the
    // whole transaction is rolled back.
    store.exec(QStringLiteral("CREATE TRIGGER no_outbox BEFORE INSERT ON sync BEGIN SELECT RAISE(ABORT, 'outbox full'); END"));
    QFuture<void> stored = kkt->registers()->upsert(
        {{"type", "orbek"}, {"name", "Новая"}, {"legal_entity_id", 1}, {"fiscal_user_id", 0}, {"is_mock", true}});
    ASSERT_TRUE(waitFor(stored));
    // The future carries the exception from the failed write and throws it again here, so a caller
    // that never waits on it would not learn of the failure.
    EXPECT_THROW(stored.waitForFinished(), AppException);
    // The list in memory must not run ahead of the store: a register shown here without a row
    // would vanish at the next start.
    EXPECT_EQ(kkt->deviceCount(), 0);
    EXPECT_EQ(count(QStringLiteral("kkt")), 0);
}

} // namespace
