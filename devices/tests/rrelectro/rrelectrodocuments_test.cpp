// The JSON documents the RR-Electro driver sends for the application's tasks:
// receipts with exact sums, positions with marking and industry data,
// corrections, the vocabularies' fallbacks, cash amounts, and print items.

#include "devices/kkt/tasks/cashintask.h"
#include "devices/kkt/tasks/customtask.h"
#include "devices/kkt/tasks/opencashdrawtask.h"
#include "devices/kkt/tasks/selltaskattribute.h"
#include "devices/kkt/tasks/selltaskitem.h"
#include "devices/makers/rrelectro/rrelectrokktdevicemembers.h"
#include "devices/printing/documents/docline.h"
#include "devices/printing/documents/docpicture.h"
#include "devices/printing/documents/docqrcode.h"
#include "devices/printing/documents/doctable.h"
#include "devices/printing/documents/doctext.h"
#include "devices/kkt/tasks/baseselltask.h"

#include "jsonpositions.h"
#include "testsale.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

using RRElectro::KktDeviceMembers;

// Builds the document for a task the caller keeps on its stack. A driver error fails the test but
// doesn't stop it, so later expectations still run on whatever object came back.
QJsonObject receipt(Sale& task)
{
    const KktDeviceMembers members(30);
    // The empty deleter keeps the shared pointer from deleting a stack object when the last copy
    // goes away; the caller's task must outlive this call.
    QSharedPointer<Kkt::ITask> shared(&task, [](Kkt::ITask*) {});
    const KktDeviceMembers::Document document = members.taskDocument(shared);
    EXPECT_TRUE(document.error.isEmpty()) << qPrintable(document.error);
    return document.object;
}

TEST(RRElectroDocuments, AReceiptCarriesExactSumsAndItsPositions)
{
    Sale task;
    task.taxation = QStringLiteral("usn_income");
    task.clientPhone = QStringLiteral("+79990001122");
    // Prices are in kopecks: 15000 is 150.00. The 33 on the second position comes without a mark
    // code, which is what leads to commodityWithoutMarking below.
    task.items << position(QStringLiteral("Борщ"), 15000, 1, QStringLiteral("vat20"))
               << position(QStringLiteral("Хлеб"), 4990, 1, QStringLiteral("no"), 33);
    // A banquet above 131072.00: no single-precision step in any sum.
    task.items << position(QStringLiteral("Банкет"), 20000001, 1, QStringLiteral("vat22"), 4);
    // The payments match the positions: 10000 + 20009991 = 20019991 = 15000 + 4990 + 20000001.
    // Changing a price means changing a payment and the expected total too.
    task.payments << Kkt::SellPayment{0, 10000} << Kkt::SellPayment{1, 20009991};
    const QJsonObject object = receipt(task);
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);

    EXPECT_EQ(object.value("type").toString(), QStringLiteral("sell"));
    EXPECT_EQ(object.value("password").toInt(), 30);
    EXPECT_EQ(object.value("taxationType").toString(), QStringLiteral("usnIncome"));
    // Sums are matched in the serialized text, because the digits sent are what matters. Above
    // 131072 a float moves in steps of 1/64, about 0.016, so passing through one could not keep
    // every kopeck.
    EXPECT_TRUE(text.contains("\"total\":200199.91")) << text.constData();
    // This match relies on QJsonObject writing its keys in sorted order, sum before type, and on
    // the compact format having no spaces.
    EXPECT_TRUE(text.contains("{\"sum\":200099.91,\"type\":\"1\"}")) << text.constData();
    const QJsonArray items = object.value("items").toArray();
    // A wrong count ends the test here, before positions are read by index.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[1].toObject().value("tax").toObject().value("type").toString(), QStringLiteral("none"));
    EXPECT_EQ(items[1].toObject().value("paymentObject").toString(), QStringLiteral("commodityWithoutMarking"));
    EXPECT_EQ(items[2].toObject().value("tax").toObject().value("type").toString(), QStringLiteral("vat22"));
    EXPECT_EQ(object.value("clientInfo").toObject().value("emailOrPhone").toString(), QStringLiteral("+79990001122"));
    EXPECT_FALSE(object.contains("correctionType"));
}

TEST(RRElectroDocuments, EachPositionCarriesItsPriceQuantitySumAndDiscountToTheKopeck)
{
    Sale task;
    addJsonPositions(task);
    // The positions and their expected values come from paired helpers, so a change to one needs
    // the matching change in the other.
    expectJsonPositions(receipt(task));
}

TEST(RRElectroDocuments, MarkedAndCateringPositionsCarryTheirDataAsObjectsTheLibraryReads)
{
    Sale task;
    // Return and correction are set together to check that they combine into one type,
    // sellReturnCorrection. The return also decides the marked item's status, itemPieceReturn.
    task.receiptType = Kkt::BaseSellTask::TYPE_RETURN;
    task.correction = true;
    Kkt::SellTaskItem* marked = position(QStringLiteral("Молоко"), 9000, 1, QStringLiteral("vat10"), 33);
    marked->markcode = QStringLiteral("MDEwNDYwMDQzOTkzMTI1Ng==");
    // The id and the timestamp end up joined in one industry attribute,
    // UUID=a1b2&Time=1700000000000.
    marked->reqId = QStringLiteral("a1b2");
    marked->reqTimestamp = QStringLiteral("1700000000000");
    Kkt::SellTaskItem* catering = position(QStringLiteral("Суп"), 30000, 1, QStringLiteral("vat20"));
    catering->horeca = true;
    auto* attribute = new Kkt::SellTaskAttribute;
    attribute->value = QStringLiteral("12345");
    // The attribute goes first to show that it takes a place in items without shifting the order:
    // the marked position is then at index 1 and the catering one at 2.
    task.items << attribute << marked << catering;
    const QJsonObject object = receipt(task);

    EXPECT_EQ(object.value("type").toString(), QStringLiteral("sellReturnCorrection"));
    EXPECT_EQ(object.value("correctionType").toString(), QStringLiteral("self"));
    const QJsonArray items = object.value("items").toArray();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].toObject().value("type").toString(), QStringLiteral("additionalAttribute"));
    const QJsonObject imc = items[1].toObject().value("imcParams").toObject();
    EXPECT_EQ(imc.value("itemEstimatedStatus").toString(), QStringLiteral("itemPieceReturn"));
    EXPECT_EQ(items[1].toObject().value("paymentObject").toString(), QStringLiteral("commodityWithMarking"));
    EXPECT_EQ(items[1].toObject().value("industryInfo").toObject().value("industryAttribute").toString(),
              QStringLiteral("UUID=a1b2&Time=1700000000000"));
    EXPECT_EQ(items[2].toObject().value("industryInfo").toObject().value("industryAttribute").toString(),
              QStringLiteral("mode=horeca"));
    // 9000 + 30000 kopecks give 390.00.
    EXPECT_EQ(object.value("total").toDouble(), 390.0) << "additional attributes add nothing";
}

TEST(RRElectroDocuments, OtherTasksAndPrintItems)
{
    const KktDeviceMembers members(7);
    // Unlike receipt(), this takes ownership: the shared pointer deletes the task after the call,
    // so pass one made with new. The document's error is dropped, and a failure shows only through
    // the object.
    const auto document = [&members](Kkt::ITask* task) {
        return members.taskDocument(QSharedPointer<Kkt::ITask>(task)).object;
    };
    EXPECT_EQ(document(new Kkt::CashInTask(12345, QStringLiteral("Иванов"), QString())).value("cashSum").toDouble(), 123.45)
        << "a deposit of 123.45 is never cut to 123";
    // Opening the drawer yields no JSON document, which shows as an empty object.
    EXPECT_TRUE(document(new Kkt::OpenCashDrawTask()).isEmpty());
    const QJsonObject body{{"type", "getDeviceInfo"}, {"password", 7}};
    // The whole object is compared, so a key added, lost or changed on the way through the driver
    // fails here.
    EXPECT_EQ(document(new Kkt::CustomTask(QString(), body)), body);

    // Twice the expected 512 width, so the picture must be halved both ways: 1024x200 becomes
    // 512x100.
    QImage picture(1024, 200, QImage::Format_RGB32);
    picture.fill(Qt::black);
    // The PNG is encoded in memory and passed as a data URI, so the test needs no picture file.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    Printing::DocText bold(QStringLiteral("Итого"), Qt::AlignCenter, true);
    Printing::DocLine line;
    // Two rows, the second with a nested one, give three print items: a value without a name, a
    // name without a value, and the nested name.
    Printing::DocTable table(0, {Printing::DocTableRow{QString(), QStringLiteral("100.00"), {}, false, false},
                                 Printing::DocTableRow{QStringLiteral("Борщ"), QString(),
                                                       {Printing::DocTableRow{QStringLiteral("сметана"), {}, {}, false, false}},
                                                       false, false}});
    Printing::DocPicture image("data:image/png;base64," + png.toBase64());
    Printing::DocPicture missing("/no/such/picture.png");
    Printing::DocQrCode qr("https://example.invalid/r", 100, 100, Qt::AlignCenter);
    QString error;
    // The blocks are locals passed by address and must live through the call. The order of the
    // list fixes the indexes below.
    const QJsonArray items = members.printItems({&bold, &line, &table, &image, &missing, &qr}, &error);
    // The unreadable picture must not count as an error, or one missing image would spoil the
    // whole printout.
    EXPECT_TRUE(error.isEmpty());
    ASSERT_EQ(items.size(), 8);
    EXPECT_EQ(items[0].toObject().value("alignment").toString(), QStringLiteral("center"));
    EXPECT_EQ(items[0].toObject().value("wrap").toString(), QStringLiteral("word"));
    EXPECT_TRUE(items[0].toObject().value("doubleWidth").toBool());
    EXPECT_EQ(items[1].toObject().value("text").toString(), QString(64, QLatin1Char('_')));
    EXPECT_EQ(items[2].toObject().value("alignment").toString(), QStringLiteral("right"));
    EXPECT_EQ(items[3].toObject().value("text").toString(), QStringLiteral("Борщ"));
    // Nesting shows as two leading spaces in the text.
    EXPECT_EQ(items[4].toObject().value("text").toString(), QStringLiteral("  сметана"));
    const QJsonObject pixels = items[5].toObject();
    EXPECT_EQ(pixels.value("width").toInt(), 512);
    // One byte per pixel, 51200 in all, with black as 0xFF.
    EXPECT_EQ(QByteArray::fromBase64(pixels.value("pixels").toString().toLatin1()), QByteArray(512 * 100, char(0xFF)));
    EXPECT_EQ(items[6].toObject().value("text").toString(), QString(64, QLatin1Char(' '))) << "a missing picture is a blank line";
    EXPECT_EQ(items[7].toObject().value("barcodeType").toString(), QStringLiteral("QR"));
}

} // namespace
