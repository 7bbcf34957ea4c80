// The Orbek converter: the service's tasks as the first driver library's JSON
// tasks (receipts and corrections, positions with marking and industry data,
// shifts, cash, clock, marking-code steps), and the print items of documents
// (text, rules, tables, pictures, barcodes) as the library's scripts read them.

#include "devices/kkt/tasks/cashintask.h"
#include "devices/kkt/tasks/closeshifttask.h"
#include "devices/kkt/tasks/customtask.h"
#include "devices/kkt/tasks/markingchecktask.h"
#include "devices/kkt/tasks/printtask.h"
#include "devices/kkt/tasks/selltaskattribute.h"
#include "devices/kkt/tasks/selltaskitem.h"
#include "devices/printing/documents/docpicture.h"
#include "devices/makers/orbek/taskjsonbuilder.h"

#include "jsonpositions.h"
#include "testdocument.h"
#include "testsale.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace {

// Serialises one JSON object on a single line so a test can compare it whole. QJsonObject keeps
// its keys sorted, so the expected strings list keys alphabetically whatever order the builder
// inserts them in. A value that is not an object becomes "{}" and fails the comparison.
QString text(const QJsonValue& value)
{
    return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

// Shared by the tests below. Being const, it can be called just through const methods, so no test
// can set something on it for the next one.
const Orbek::TaskJsonBuilder builder;

// Covers the choice of document type from the receipt type and the correction flag, then the
// optional correction fields, then the taxation names.
TEST(OrbekTaskJson, ReceiptKindsTaxationAndCorrections)
{
    struct Case
    {
        QString receiptType;
        bool correction;
        const char* type;
    };
    // The four receipt types appear with and without the correction flag, which adds the suffix
    // "Correction" to the name. The last row fixes the fallback: an unknown receipt type is sent
    // as "sell".
    const Case cases[] = {
        {Kkt::BaseSellTask::TYPE_FULL, false, "sell"},
        {Kkt::BaseSellTask::TYPE_BUY, false, "buy"},
        {Kkt::BaseSellTask::TYPE_RETURN, false, "sellReturn"},
        {Kkt::BaseSellTask::TYPE_BUY_RETURN, false, "buyReturn"},
        {Kkt::BaseSellTask::TYPE_FULL, true, "sellCorrection"},
        {Kkt::BaseSellTask::TYPE_BUY, true, "buyCorrection"},
        {Kkt::BaseSellTask::TYPE_RETURN, true, "sellReturnCorrection"},
        {Kkt::BaseSellTask::TYPE_BUY_RETURN, true, "buyReturnCorrection"},
        {QStringLiteral("exchange"), false, "sell"},
    };
    for (const Case& c : cases) {
        Sale sale;
        sale.receiptType = c.receiptType;
        sale.correction = c.correction;
        const QJsonObject json = builder.receipt(sale);
        EXPECT_EQ(json.value("type").toString(), QLatin1String(c.type)) << c.type;
        // The key has to be absent from ordinary receipts, not merely empty, hence contains()
        // rather than a comparison of values.
        EXPECT_EQ(json.contains("correctionType"), c.correction) << c.type;
        // These sales set no correction details, so this branch fixes the defaults: type "self",
        // today's date in the form yyyy.MM.dd, and no base number key at all.
        if (c.correction) {
            EXPECT_EQ(json.value("correctionType").toString(), QStringLiteral("self"));
            EXPECT_EQ(json.value("correctionBaseDate").toString(), QDate::currentDate().toString("yyyy.MM.dd"));
            EXPECT_FALSE(json.contains("correctionBaseNumber"));
        }
    }

    Sale corrected;
    corrected.correction = true;
    corrected.correctionType = QStringLiteral("instruction");
    corrected.correctionBaseNumber = QStringLiteral("17-А");
    // The base date is held as seconds since the epoch and built here from local time. Noon keeps
    // the calendar day the same under a shift of a few hours, so the expected text stays
    // 2024.03.05.
    corrected.correctionBaseDate = QDateTime(QDate(2024, 3, 5), QTime(12, 0)).toSecsSinceEpoch();
    const QJsonObject json = builder.receipt(corrected);
    EXPECT_EQ(json.value("correctionType").toString(), QStringLiteral("instruction"));
    EXPECT_EQ(json.value("correctionBaseDate").toString(), QStringLiteral("2024.03.05"));
    EXPECT_EQ(json.value("correctionBaseNumber").toString(), QStringLiteral("17-А"));

    // Codes on the left, names in the JSON on the right. An empty code and the unknown "usn" both
    // read back as an empty string, which toString() also returns for a missing key, so the check
    // accepts either form.
    const QPair<const char*, const char*> taxations[] = {
        {"osn", "osn"}, {"usn_income", "usnIncome"}, {"usn_income_outcome", "usnIncomeOutcome"}, {"", ""}, {"usn", ""}};
    for (const auto& [code, name] : taxations) {
        Sale sale;
        sale.taxation = QLatin1String(code);
        EXPECT_EQ(builder.receipt(sale).value("taxationType").toString(), QLatin1String(name)) << code;
    }
}

TEST(OrbekTaskJson, TotalCountsPositionsToTheKopeckAndClientContactPrefersEmail)
{
    Sale sale;
    // Prices are in kopecks: 150 + 250 = 400, which the JSON gives as 4.0 roubles.
    sale.add(QStringLiteral("Чай"), 150, 1, QStringLiteral("vat20")).add(QStringLiteral("Сок"), 250, 1, QStringLiteral("vat22"));
    // The attribute becomes the third element of "items", after the two positions, and adds
    // nothing to the total.
    auto* attribute = new Kkt::SellTaskAttribute;
    attribute->value = QStringLiteral("стол 5");
    sale.items << attribute;
    // Payments keep the order in which they were added. The second one, type 1 for 100 kopecks,
    // comes out with its type as the string "1" and the sum 1.0.
    sale.pay(0, 300).pay(1, 100);
    // Both contacts are filled in, so the result shows which one wins. The second sale below sets
    // just the phone and gets the phone.
    sale.clientPhone = QStringLiteral("+79001234567");
    sale.clientEmail = QStringLiteral("guest@example.org");
    sale.print = false;
    const QJsonObject json = builder.receipt(sale);
    EXPECT_EQ(json.value("total").toDouble(), 4.0);
    const QJsonArray items = json.value("items").toArray();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(text(items[2]), QStringLiteral(R"({"print":true,"type":"additionalAttribute","value":"стол 5"})"));
    EXPECT_EQ(json.value("payments").toArray().at(1).toObject().value("type").toString(), QStringLiteral("1"));
    EXPECT_EQ(json.value("payments").toArray().at(1).toObject().value("sum").toDouble(), 1.0);
    EXPECT_EQ(json.value("clientInfo").toObject().value("emailOrPhone").toString(), QStringLiteral("guest@example.org"));
    // Follows from print = false above: a receipt that is not printed is marked as electronic.
    EXPECT_TRUE(json.value("electronically").toBool());
    // The default of true makes a missing key fail: the builder has to write false explicitly.
    EXPECT_FALSE(json.value("validateMarkingCodes").toBool(true));
    // Both arrays are expected even though this sale puts nothing in them; isArray() is false for
    // a missing key.
    EXPECT_TRUE(json.value("preItems").isArray() && json.value("postItems").isArray());

    Sale odd;
    odd.add(QStringLiteral("Суп"), 19999, 1, QStringLiteral("vat10"));
    odd.clientPhone = QStringLiteral("+79001234567");
    const QJsonObject oddJson = builder.receipt(odd);
    // Looks at the serialised text rather than the number, because the text is what shows rounding
    // noise: 19999 kopecks must read 199.99, and a value written as 199.98999 would fail.
    EXPECT_EQ(QJsonDocument(oddJson).toJson(QJsonDocument::Compact).contains("\"total\":199.99"), true);
    EXPECT_EQ(oddJson.value("clientInfo").toObject().value("emailOrPhone").toString(), QStringLiteral("+79001234567"));
}

TEST(OrbekTaskJson, EachPositionCarriesItsPriceQuantitySumAndDiscountToTheKopeck)
{
    // The two helpers are a pair: the first fills the sale with known positions, the second checks
    // the JSON built from exactly those. A change to one needs the matching change in the other.
    Sale sale;
    addJsonPositions(sale);
    expectJsonPositions(builder.receipt(sale));
}

TEST(OrbekTaskJson, PositionsCarryTheirUnitTaxObjectMarkingAndIndustryData)
{
    // The fields up to receiptKind are inputs, the last of them passed to position() beside the
    // item. The rest are the expected results.
    struct Case
    {
        const char* vat;
        int unit;
        int paymentObject;
        const char* markcode;
        bool horeca;
        bool bulk;
        int receiptKind;
        const char* tax;
        const char* unitName;
        const char* object;
        int estimatedStatus; // of a marked position; 0: no "imcParams"
        const char* fois;    // "" none
    };
    // Payment objects 33 and 31 without a marking code come out one lower, as "32" and "30", while
    // 33 with a code stays "33". In the marked rows receipt kinds 0 and 4 give status 1, kind 2
    // gives 3 and kind 1 gives 255. The horeca flag adds an industry entry with "048", with or
    // without a marking code. The unknown rate "vat99" gives an empty tax type.
    const Case cases[] = {
        {"no", 796, 1, "", false, false, 0, "none", "piece", "1", 0, ""},
        {"vat22", 999, 33, "", false, true, 0, "vat22", "otherUnits", "32", 0, ""},
        {"vat20", 163, 31, "", false, false, 0, "vat20", "gram", "30", 0, ""},
        {"vat0", 796, 4, "", true, false, 0, "vat0", "piece", "4", 0, "048"},
        // Without an online check a marked position has no requisite to send.
        {"vat20", 796, 33, "MDEwNDYw", false, false, 0, "vat20", "piece", "33", 1, ""},
        {"vat20", 999, 33, "MDEwNDYw", false, false, 2, "vat20", "otherUnits", "33", 3, ""},
        {"vat20", 796, 33, "MDEwNDYw", false, false, 1, "vat20", "piece", "33", 255, ""},
        {"vat20", 796, 33, "MDEwNDYw", true, false, 4, "vat20", "piece", "33", 1, "048"},
        {"vat99", 796, 1, "", false, false, 0, "", "piece", "1", 0, ""},
    };
    for (const Case& c : cases) {
        Kkt::SellTaskItem item;
        item.name = QStringLiteral("Пиво");
        // The same money values serve every row: 12345 becomes 123.45, the amount 2 * 12345 =
        // 24690 becomes 246.9, and the discount 10 becomes 0.1. The discount is reported for
        // information and is not taken off the amount.
        item.price = 12345;
        item.amount = 24690;
        item.quantity = 2;
        item.totalDiscount = 10;
        item.vat = QLatin1String(c.vat);
        item.measurementCode = c.unit;
        item.paymentObject = c.paymentObject;
        item.markcode = QLatin1String(c.markcode);
        item.horeca = c.horeca;
        item.isBulk = c.bulk;
        const QJsonObject json = builder.position(item, c.receiptKind);
        // Rate, code and receipt kind together differ for every row, so a failure message points
        // to one row.
        const std::string label = std::string(c.vat) + " " + c.markcode + " " + std::to_string(c.receiptKind);
        EXPECT_EQ(json.value("tax").toObject().value("type").toString(), QLatin1String(c.tax)) << label;
        EXPECT_EQ(json.value("measurementUnit").toString(), QLatin1String(c.unitName)) << label;
        EXPECT_EQ(json.value("paymentObject").toString(), QLatin1String(c.object)) << label;
        // EXPECT_EQ compares doubles exactly. Dividing whole kopecks by 100.0 gives the double
        // nearest to the decimal, the same one the literal stands for; a sum built up from
        // fractions might miss it in the last bit.
        EXPECT_EQ(json.value("price").toDouble(), 123.45) << label;
        EXPECT_EQ(json.value("amount").toDouble(), 246.9) << label;
        EXPECT_EQ(json.value("infoDiscountAmount").toDouble(), 0.1) << label;
        EXPECT_EQ(json.value("piece").toBool(), !c.bulk) << label;
        EXPECT_EQ(json.value("paymentMethod").toString(), QStringLiteral("fullPayment")) << label;
        EXPECT_EQ(json.contains("imcParams"), c.estimatedStatus != 0) << label;
        if (c.estimatedStatus != 0) {
            // The marking block repeats the unit and quantity of the position, so both places have
            // to agree.
            const QJsonObject imc = json.value("imcParams").toObject();
            EXPECT_EQ(imc.value("itemEstimatedStatus").toInt(), c.estimatedStatus) << label;
            EXPECT_EQ(imc.value("imc").toString(), QLatin1String(c.markcode)) << label;
            EXPECT_EQ(imc.value("itemUnits").toString(), QLatin1String(c.unitName)) << label;
            EXPECT_EQ(imc.value("itemQuantity").toDouble(), 2.0) << label;
        }
        const QJsonArray industry = json.value("industryInfo").toArray();
        // Tests the first character of the string: "" starts with the terminating zero and
        // therefore expects no industry entry.
        EXPECT_EQ(industry.size(), *c.fois ? 1 : 0) << label;
        if (*c.fois) {
            EXPECT_EQ(industry.at(0).toObject().value("fois").toString(), QLatin1String(c.fois)) << label;
        }
    }

    // A position whose online check has answered. The four values are joined in the fixed order
    // UUID, Time, Inst, Ver into one attribute string. The date, number and "030" are set nowhere
    // in this test, so they come from the builder.
    Kkt::SellTaskItem checked;
    checked.markcode = QStringLiteral("MDEw");
    checked.reqId = QStringLiteral("R");
    checked.reqTimestamp = QStringLiteral("T");
    checked.clInst = QStringLiteral("I");
    checked.clVersion = QStringLiteral("V");
    EXPECT_EQ(text(builder.position(checked, 0).value("industryInfo").toArray().at(0)),
              QStringLiteral(R"({"date":"2023.11.21","fois":"030","industryAttribute":"UUID=R&Time=T&Inst=I&Ver=V","number":"1944"})"));
}

TEST(OrbekTaskJson, ShiftsCashClockAndMarkingSteps)
{
    // build() picks the JSON form from the task it is given. The sum 12345 is in kopecks and comes
    // out as 123.45.
    const QSharedPointer<Kkt::ITask> cash(new Kkt::CashInTask(12345, QStringLiteral("Иванов"), QStringLiteral("7701")));
    EXPECT_EQ(text(builder.build(cash)),
              QStringLiteral(R"({"cashSum":123.45,"operator":{"name":"Иванов","vatin":"7701"},"type":"cashIn"})"));
    // An empty tax number still produces the "vatin" key, with an empty string.
    const QSharedPointer<Kkt::ITask> close(new Kkt::CloseShiftTask(QStringLiteral("Иванов"), QString()));
    EXPECT_EQ(text(builder.build(close)), QStringLiteral(R"({"operator":{"name":"Иванов","vatin":""},"type":"closeShift"})"));
    // Single digits are padded with zeros: 18, 5, 9 becomes 18:05:09.
    EXPECT_EQ(builder.setDateTime(QDateTime(QDate(2024, 1, 31), QTime(18, 5, 9))).value("dateTime").toString(),
              QStringLiteral("2024.01.31 18:05:09"));
    // A custom task carries ready JSON, which has to come back unchanged, with nothing added.
    const QJsonObject body{{"type", "getDeviceInfo"}};
    EXPECT_EQ(builder.build(QSharedPointer<Kkt::ITask>(new Kkt::CustomTask(QString(), body))), body);

    // The status is written as a name: 9 maps to "itemStatusUnchanged", and 2, in the direct call
    // below, to "itemPieceReturn".
    const QSharedPointer<Kkt::ITask> check(new Kkt::MarkingCheckTask("MDEw", 9));
    EXPECT_EQ(text(builder.build(check)),
              QStringLiteral(R"({"params":{"imc":"MDEw","imcModeProcessing":0,"imcType":"auto","itemEstimatedStatus":"itemStatusUnchanged"},"type":"beginMarkingCodeValidation"})"));
    EXPECT_EQ(builder.beginMarkingCodeValidation("MDEw", 2).value("params").toObject().value("itemEstimatedStatus").toString(),
              QStringLiteral("itemPieceReturn"));
    EXPECT_EQ(text(builder.acceptMarkingCode()), QStringLiteral(R"({"type":"acceptMarkingCode"})"));
    EXPECT_EQ(text(builder.declineMarkingCode()), QStringLiteral(R"({"type":"declineMarkingCode"})"));
}

TEST(OrbekTaskJson, PrintItemsOfADocument)
{
    TestDocument document;
    document.text(QStringLiteral("Кухня"), Qt::AlignCenter, true, false).separator();
    auto* table = new Printing::DocTable;
    // Three nested levels. The child has a name but no value and the grandchild a value but no
    // name, so the four filled cells give four text items and the empty ones give none. Names go
    // left, values right, and the child's name is indented by two spaces.
    Printing::DocTableRow row{QStringLiteral("Борщ"), QStringLiteral("2"), {}, false, false};
    row.children = {Printing::DocTableRow{QStringLiteral("сметана"), QString(), {Printing::DocTableRow{QString(), QStringLiteral("1"), {}, false, false}}, false, false}};
    table->rows = {row};
    document.append(table);
    // The code type alone does not decide the result: type 13 with eight digits is sent as EAN8.
    document.append(new Printing::DocBarcode("12345678", 13, 0, 40, Qt::AlignCenter));
    document.append(new Printing::DocBarcode("ABC", 20, 0, 40, Qt::AlignLeft));
    document.append(new Printing::DocQrCode("https://example.org", 0, 0, Qt::AlignRight));
    // Qt::AlignCenter combines the horizontal and vertical flags, so AlignHCenter is a different
    // value. It gets an empty alignment rather than "center".
    document.text(QStringLiteral("середина"), Qt::AlignHCenter);
    const QJsonArray items = builder.printItems(document.elements);
    const QStringList expected = {
        R"({"alignment":"center","doubleHeight":false,"doubleWidth":true,"font":0,"text":"Кухня","type":"text","wrap":"words"})",
        QStringLiteral(R"({"doubleHeight":false,"doubleWidth":false,"text":"%1","type":"text","wrap":"none"})").arg(QString(64, '_')),
        R"({"alignment":"left","doubleHeight":false,"doubleWidth":false,"font":0,"text":"Борщ","type":"text","wrap":"words"})",
        R"({"alignment":"right","doubleHeight":false,"doubleWidth":false,"font":0,"text":"2","type":"text","wrap":"words"})",
        R"({"alignment":"left","doubleHeight":false,"doubleWidth":false,"font":0,"text":"  сметана","type":"text","wrap":"words"})",
        R"({"alignment":"right","doubleHeight":false,"doubleWidth":false,"font":0,"text":"1","type":"text","wrap":"words"})",
        R"({"alignment":"center","barcode":"12345678","barcodeType":"EAN8","height":40,"printText":false,"scale":2,"type":"barcode"})",
        R"({"alignment":"left","barcode":"ABC","barcodeType":"CODE128","height":40,"printText":false,"scale":2,"type":"barcode"})",
        R"({"alignment":"right","barcode":"https://example.org","barcodeType":"QR","height":0,"printText":false,"scale":10,"type":"barcode"})",
        R"({"alignment":"","doubleHeight":false,"doubleWidth":false,"font":0,"text":"середина","type":"text","wrap":"words"})",
    };
    // Has to stop the test on a mismatch, since the loop indexes both lists with the same counter.
    ASSERT_EQ(items.size(), expected.size());
    for (int i = 0; i < items.size(); ++i)
        EXPECT_EQ(text(items[i]), expected[i]) << i;
}

// Pixels: dark where 11 R + 16 G + 5 B < 4096 (mid grey is exactly 4096:
// light), alpha ignored; wider pictures scaled down to the maximum width.
TEST(OrbekTaskJson, PicturesArePixelBytesAtMostTheirWidthWide)
{
    // One pixel per case of the threshold. White sums to 32 * 255 = 8160 and black to 0. Grey 128
    // gives 32 * 128 = 4096, which is not below the limit and so counts as light. The fully
    // transparent black pixel still comes out dark.
    QImage picture(4, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgba(255, 255, 255, 255));
    picture.setPixel(1, 0, qRgba(0, 0, 0, 255));
    picture.setPixel(2, 0, qRgba(128, 128, 128, 255));
    picture.setPixel(3, 0, qRgba(0, 0, 0, 0));
    const QJsonObject json = builder.printItemMaker().pixels(picture, 576, Qt::AlignCenter);
    // Dark is 0xFF and light 0x00, one byte per pixel. The explicit length 4 is needed because the
    // literal begins with a zero byte, at which a C string would end.
    EXPECT_EQ(QByteArray::fromBase64(json.value("pixels").toString().toLatin1()), QByteArray("\x00\xFF\x00\xFF", 4));
    EXPECT_EQ(json.value("width").toInt(), 4);
    EXPECT_EQ(json.value("scale").toInt(), 100);
    EXPECT_EQ(json.value("alignment").toString(), QStringLiteral("center"));

    QImage wide(600, 10, QImage::Format_RGB32);
    wide.fill(Qt::black);
    const QJsonObject scaled = builder.printItemMaker().pixels(wide, 576, Qt::AlignLeft);
    EXPECT_EQ(scaled.value("width").toInt(), 576);
    // Checks that the data consists of whole rows of 576 bytes. The number of rows is left open,
    // as 10 * 576 / 600 = 9.6 has to be rounded.
    EXPECT_EQ(QByteArray::fromBase64(scaled.value("pixels").toString().toLatin1()).size() % 576, 0);
    // A picture narrower than the maximum is not enlarged. Its pixels are never filled, which does
    // not matter because just the width is read. The alignment 1 is Qt::AlignLeft.
    EXPECT_EQ(builder.printItemMaker().pixels(QImage(300, 2, QImage::Format_RGB32), 576, 1).value("width").toInt(), 300);

    // A null image gives a blank text line of 64 spaces in place of a pixel item.
    const QJsonObject missing = builder.printItemMaker().pixels(QImage(), 576, 1);
    EXPECT_EQ(missing.value("type").toString(), QStringLiteral("text"));
    EXPECT_EQ(missing.value("text").toString(), QString(64, ' '));

    QByteArray png;
    QBuffer buffer(&png);
    // The buffer must be open for writing before save(); the encoded bytes then land in png, which
    // is used below for the data URL.
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    // Sends one picture element through the whole document path and returns its item. If nothing
    // was produced, at(0) yields an undefined value and so an empty object, and the checks fail
    // without a crash.
    const auto itemOf = [](Printing::DocPicture* element) {
        TestDocument document;
        document.append(element);
        return builder.printItems(document.elements).at(0).toObject();
    };
    // The element's data may be a data URL, as here, or the path of a file, as below; both have to
    // lead to a pixel item.
    const QJsonObject fromUrl = itemOf(new Printing::DocPicture("data:image/png;base64," + png.toBase64(), 576));
    EXPECT_EQ(fromUrl.value("type").toString(), QStringLiteral("pixels"));
    // Removes the folder and the logo when it goes out of scope, so it must outlive the two calls
    // that read the file.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(picture.save(file));
    EXPECT_EQ(itemOf(new Printing::DocPicture(file.toUtf8(), 576)).value("width").toInt(), 4);
    EXPECT_EQ(itemOf(new Printing::DocPicture(file.toUtf8(), 2)).value("width").toInt(), 2) << "at most the element's width";
}

TEST(OrbekTaskJson, ANonFiscalDocumentGoesAsItemsOrAsOnePicture)
{
    auto document = QSharedPointer<TestDocument>::create();
    document->text(QStringLiteral("Пречек"));
    // The third argument chooses the form: true sends the elements as separate items, false draws
    // the whole document as one picture.
    const Kkt::PrintTask asText(document, 576, true);
    const QJsonObject json = builder.nonFiscal(asText);
    EXPECT_EQ(json.value("type").toString(), QStringLiteral("nonFiscal"));
    EXPECT_FALSE(json.value("printFooter").toBool(true));
    EXPECT_FALSE(json.value("ignoreNonFiscalPrintErrors").toBool(true));
    ASSERT_EQ(json.value("items").toArray().size(), 1);
    EXPECT_EQ(json.value("items").toArray().at(0).toObject().value("text").toString(), QStringLiteral("Пречек"));

    // The same document again, now expected as a single pixel item. The drawn width is not fixed
    // by the test beyond the limit of 384.
    const Kkt::PrintTask asPicture(document, 384, false);
    const QJsonArray pictureItems = builder.nonFiscal(asPicture).value("items").toArray();
    ASSERT_EQ(pictureItems.size(), 1);
    EXPECT_EQ(pictureItems.at(0).toObject().value("type").toString(), QStringLiteral("pixels"));
    EXPECT_LE(pictureItems.at(0).toObject().value("width").toInt(), 384);
}

TEST(OrbekTaskJson, TasksWithoutAJsonFormGiveAnEmptyObject)
{
    // The constructor gives the task its usual type, which is then overwritten with 9, a type
    // build() has no JSON for. The copy on the next line keeps that value and lives on the heap,
    // since QSharedPointer deletes what it holds and must not be given a local variable.
    Kkt::MarkingCheckTask placeholder("", 0);
    placeholder.type = 9;
    const QSharedPointer<Kkt::ITask> none(new Kkt::MarkingCheckTask(placeholder));
    EXPECT_TRUE(builder.build(none).isEmpty());
    // The braces make a null pointer, which also has to give an empty object.
    EXPECT_TRUE(builder.build({}).isEmpty());
}

} // namespace
