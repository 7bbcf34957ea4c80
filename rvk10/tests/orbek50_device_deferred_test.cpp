// Printing around a document on the protocol 5.0 device: items deferred to the start and the
// end of the next document, the additional header and footer lines (as device cliche markup),
// QR codes with texts laid over them, and the names of stored picture files.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "emulator_link.h"
#include "librvk10_constants.h"
#include "p50_device_test_support.h"
#include "protocol50/orbek50_cliche_markup.h"
#include "utils/bool_property.h"
#include "utils/integer_property.h"
#include "utils/properties.h"
#include "utils/string_property.h"

using namespace Rvk10;
using namespace Rvk10::FiscalPrinter::Orbek;

namespace {


// The kinds and texts of what the emulator printed from entry `from` on, one "kind:text" each.
std::string printed(EmulatorDevice &link, int from)
{
    return link.emulator().control("printed " + std::to_string(from));
}

}

TEST(Orbek50Deferred, ClicheLinesBecomeDeviceMarkup)
{
    struct Case {
        std::wstring line;
        std::wstring markup;   // empty: refused with 187
    };
    const Case cases[] = {
        {L"", L" \\z"},
        {L"Cafe", L"Cafe\\z"},
        {L"a\\b", L"a\\\\b\\z"},
        {L"=====", L"\\s=05\\z"},
        {L"====", L"====\\z"},
        {std::wstring(120, L'-'), L"\\s-99\\s-21\\z"},
        {L"\u00BBA\u00BBA\u00BBAb", L"\\w2AAA\\w1b\\z"},
        {L"\u21CCMid\u21C9R", L"\\acMid\\arR\\z"},
        {L"\u21CC\u00B67,left\u00B6x", L"\\ac\\al\\p07\\acx\\z"},
        {L"\u00B6107,500\u00B6", L"\\ar\\p07\\al\\z"},   // offset 500 of 576: right
        {L"\u00B61,200\u00B6", L"\\ac\\p01\\al\\z"},
        {L"\u219315\u2193\u290A02\u290A", L"\\l15\\f02\\z"},
        {L"\u2193100\u2193", L""},
        {L"\u2193x\u2193", L""},
        {L"\u290A2", L""},            // no closing marker
        {L"\u00B6x,left\u00B6", L""},
        {L"\u00B61,top\u00B6", L""},
    };
    for (const Case &c : cases) {
        std::wstring markup;
        const int error = errorOf([&] { markup = Orbek50ClicheMarkup::encode(c.line, 576); });
        if (c.markup.empty()) {
            EXPECT_EQ(error, LIBRVK_ERROR_INVALID_CLICHE_FORMAT) << std::string(c.line.begin(), c.line.end());
        } else {
            EXPECT_EQ(error, 0);
            EXPECT_EQ(markup, c.markup);
        }
    }
}

TEST(Orbek50Deferred, PictureFilesSortByNumber)
{
    EXPECT_TRUE(Orbek50FiscalPrinter::removeNotNumberPicture(L"/p/x.bmp"));
    EXPECT_FALSE(Orbek50FiscalPrinter::removeNotNumberPicture(L"/p/12.bmp"));
    EXPECT_TRUE(Orbek50FiscalPrinter::sortPictureFile(L"3.bmp", L"12.bmp"));
    EXPECT_FALSE(Orbek50FiscalPrinter::sortPictureFile(L"12.bmp", L"3.bmp"));
    EXPECT_TRUE(Orbek50FiscalPrinter::sortPictureFile(L"x.bmp", L"3.bmp"));
    EXPECT_FALSE(Orbek50FiscalPrinter::sortPictureFile(L"3.bmp", L"x.bmp"));
}

TEST(Orbek50Deferred, ItemsArePrintedAroundTheNextDocument)
{
    EmulatorDevice link;
    Orbek50FiscalPrinter &device = link.device();
    Utils::Properties output;
    Parameters before;
    before.text(LIBRVK_PARAM_TEXT, L"Before").integer(LIBRVK_PARAM_DEFER, LIBRVK_DEFER_PRE);
    device.printText(before.list, output, Utils::Properties());
    Parameters after;
    after.text(LIBRVK_PARAM_TEXT, L"After").integer(LIBRVK_PARAM_DEFER, LIBRVK_DEFER_POST);
    device.printText(after.list, output, Utils::Properties());
    Parameters dropped;
    dropped.text(LIBRVK_PARAM_TEXT, L"Dropped").integer(LIBRVK_PARAM_DEFER, 7);
    device.printText(dropped.list, output, Utils::Properties());
    Parameters barcode;
    barcode.text(LIBRVK_PARAM_BARCODE, L"https://velmora.example/r/2")
        .integer(LIBRVK_PARAM_BARCODE_TYPE, LIBRVK_BT_QR)
        .integer(LIBRVK_PARAM_DEFER, LIBRVK_DEFER_POST);
    device.printBarcode(barcode.list, output, Utils::Properties());
    EXPECT_EQ(device.deferredCount(LIBRVK_DEFER_PRE), 1u);
    EXPECT_EQ(device.deferredCount(LIBRVK_DEFER_POST), 2u);
    Parameters header;
    header.text(LIBRVK_PARAM_TEXT, L"\u21CCVelmora\n");
    device.setHeaderLines(header.list, output, Utils::Properties());
    EXPECT_EQ(device.headerLines(), (std::list<std::wstring>{L"\u21CCVelmora", L""}));
    EXPECT_EQ(printed(link, 0), "OK []");   // nothing printed yet

    Parameters none;
    EXPECT_EQ(errorOf([&] { device.beginNonFiscalDocument(none.list, output, Utils::Properties()); }), 0);
    EXPECT_EQ(errorOf([&] { device.endNonFiscalDocument(none.list, output, Utils::Properties()); }), 0);
    EXPECT_EQ(device.deferredCount(LIBRVK_DEFER_PRE), 0u);
    EXPECT_EQ(device.deferredCount(LIBRVK_DEFER_POST), 0u);
    // The cliche's top, the header lines, the pre item, the document and its footer, the post
    // items (kept out of the journal) and the cliche's bottom, in this order.
    const std::string sheet = printed(link, 0);
    const char *const order[] = {
        R"("kind":"cliche","text":"part 2")",
        R"("kind":"formatted","text":"\\acVelmora\\z\\n \\z")",
        R"("text":"Before","font":0,"doubleHeight":0,"doubleWidth":0,"journal":0)",
        R"("kind":"document")",
        R"("text":"After","font":0,"doubleHeight":0,"doubleWidth":0,"journal":0)",
        R"("kind":"barcode","text":"https://velmora.example/r/2")",
        R"("kind":"cliche","text":"part 1")",
    };
    std::size_t at = 0;
    for (const char *entry : order) {
        const std::size_t found = sheet.find(entry, at);
        EXPECT_NE(found, std::string::npos) << entry << " in " << sheet;
        if (found != std::string::npos)
            at = found;
    }
    EXPECT_EQ(sheet.find("Dropped"), std::string::npos);
    output.reset();
}

// A pre-document item that fails fails the document, and every pre item is gone.
TEST(Orbek50Deferred, AFailedPreItemFailsTheDocumentAndDropsTheList)
{
    EmulatorDevice link;
    Orbek50FiscalPrinter &device = link.device();
    Utils::Properties output;
    for (const wchar_t *text : {L"One", L"Two"}) {
        Parameters item;
        item.text(LIBRVK_PARAM_TEXT, text).integer(LIBRVK_PARAM_DEFER, LIBRVK_DEFER_PRE);
        device.printText(item.list, output, Utils::Properties());
    }
    ASSERT_EQ(link.emulator().control("error fiscal 5041 3231 1"), "OK");
    Parameters none;
    try {
        device.beginNonFiscalDocument(none.list, output, Utils::Properties());
        ADD_FAILURE() << "the document began";
    } catch (const Utils::Exception &error) {
        EXPECT_EQ(error.code(), LIBRVK_ERROR_NO_PAPER);
        EXPECT_EQ(error.description().rfind(L"Ошибка при печати дополнительного клише (", 0), 0u);
    }
    EXPECT_EQ(device.deferredCount(LIBRVK_DEFER_PRE), 0u);
    // A post item that fails is passed over: the document still ends.
    Parameters post;
    post.text(LIBRVK_PARAM_TEXT, L"Late").integer(LIBRVK_PARAM_DEFER, LIBRVK_DEFER_POST);
    device.printText(post.list, output, Utils::Properties());
    EXPECT_EQ(errorOf([&] { device.beginNonFiscalDocument(none.list, output, Utils::Properties()); }), 0);
    ASSERT_EQ(link.emulator().control("error fiscal 5041 3231 1"), "OK");
    EXPECT_EQ(errorOf([&] { device.endNonFiscalDocument(none.list, output, Utils::Properties()); }), 0);
    EXPECT_NE(printed(link, 0).find(R"("kind":"cliche","text":"part 1")"), std::string::npos);
    output.reset();
}

// Texts deferred over the next QR code go with it to the device's script "1006"; any other
// barcode type is refused and the texts are dropped.
TEST(Orbek50Deferred, OverlayTextsGoWithTheNextQrCode)
{
    EmulatorDevice link;
    Orbek50FiscalPrinter &device = link.device();
    Utils::Properties output;
    const auto overlay = [&](const wchar_t *text) {
        Parameters item;
        item.text(LIBRVK_PARAM_TEXT, text).integer(LIBRVK_PARAM_DEFER, LIBRVK_DEFER_OVERLAY);
        device.printText(item.list, output, Utils::Properties());
    };
    overlay(L"Table 7");
    Parameters ean;
    ean.text(LIBRVK_PARAM_BARCODE, L"4600000000008").integer(LIBRVK_PARAM_BARCODE_TYPE, LIBRVK_BT_EAN_13);
    EXPECT_EQ(errorOf([&] { device.printBarcode(ean.list, output, Utils::Properties()); }),
              LIBRVK_ERROR_BARCODE_TYPE_NOT_SUPPORTED);
    EXPECT_EQ(device.deferredCount(LIBRVK_DEFER_OVERLAY), 0u);

    overlay(L"Table 7");
    overlay(L"Pay here");
    Parameters qr;
    qr.text(LIBRVK_PARAM_BARCODE, L"https://velmora.example/pay").integer(LIBRVK_PARAM_BARCODE_TYPE, LIBRVK_BT_QR);
    EXPECT_EQ(errorOf([&] { device.printBarcode(qr.list, output, Utils::Properties()); }), 0);
    EXPECT_EQ(device.deferredCount(LIBRVK_DEFER_OVERLAY), 0u);
    const std::string sheet = printed(link, 0);
    EXPECT_NE(sheet.find("https://velmora.example/pay"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find(R"("overlayTexts":2)"), std::string::npos) << sheet;

    // Too much text for the script: refused, the texts dropped.
    for (int i = 0; i < 30; ++i)
        overlay(L"A rather long overlay line");
    EXPECT_EQ(errorOf([&] { device.printBarcode(qr.list, output, Utils::Properties()); }),
              LIBRVK_ERROR_OVERLAY_DATA_OVERFLOW);
    EXPECT_EQ(device.deferredCount(LIBRVK_DEFER_OVERLAY), 0u);
    output.reset();
}
