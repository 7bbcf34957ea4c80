// A day of the protocol 2.x device on the emulator's 2.x mode, over TCP and over a pseudo
// terminal: shift, a sale and a return with payments, cash documents, X and Z reports; then
// what the day leaves to read: the last document's lines, a document's attributes, the journal
// entry; and firmware, marking codes and barcodes as the register takes them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "librvk10_constants.h"
#include "orbek25/orbek25_bytes.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "debug_log.h"
#include "p2x_bench.h"
#include "p2x_emulator.h"
#include "services/journal.h"
#include "utils/array_property.h"
#include "utils/bool_property.h"
#include "utils/exception.h"

using P2x::errorOf;
using P2x::Outputs;
using P2x::Params;

namespace {

using Printer = Rvk10::FiscalPrinter::Orbek::OrbekFiscalPrinter;

void sell(Printer &device, int receiptType)
{
    Outputs output;
    Params open;
    open.integer(LIBRVK_PARAM_RECEIPT_TYPE, static_cast<std::uint32_t>(receiptType)).text(1021, L"KASSIR");
    device.openReceipt(open.list, output, {});
    for (const auto &[name, price, quantity] : {std::tuple{L"SOUP", L"120.50", L"2"}, std::tuple{L"TEA", L"45", L"1.5"}}) {
        Params position;
        position.text(LIBRVK_PARAM_COMMODITY_NAME, name).text(LIBRVK_PARAM_PRICE, price).text(LIBRVK_PARAM_QUANTITY, quantity);
        position.integer(LIBRVK_PARAM_TAX_TYPE, LIBRVK_TAX_NO);
        device.registration(position.list, output, {});
    }
    Params card;
    card.text(LIBRVK_PARAM_PAYMENT_SUM, L"100").integer(LIBRVK_PARAM_PAYMENT_TYPE, 1);
    device.payment(card.list, output, {});
    Params close;
    device.closeReceipt(close.list, output, {});
}

// The last document number of the fiscal storage.
std::uint32_t lastDocumentNumber(Printer &device)
{
    return static_cast<std::uint32_t>(Rvk10::FiscalPrinter::Orbek::Orbek25Bytes::littleEndian(device.doFNStatusQuery(), 26, 4));
}

class Orbek25DayOnEmulator : public testing::TestWithParam<bool> {};

}

TEST_P(Orbek25DayOnEmulator, ADayOfWorkFromShiftToClosingReport)
{
    P2x::OnEmulator<> on({}, Rvk10::FiscalPrinter::Settings(), GetParam());
    Outputs output;
    on.device->openShift({}, output, {});
    EXPECT_TRUE(on.device->isShiftOpened());
    sell(*on.device, LIBRVK_RT_SELL);
    sell(*on.device, LIBRVK_RT_SELL_RETURN);
    const std::string receipts = on.control("receipts-2x");
    EXPECT_NE(std::string::npos, receipts.find("30850")) << "241.00 + 67.50: " << receipts;

    Params in;
    in.text(LIBRVK_PARAM_SUM, L"500");
    on.device->cashIncome(in.list, output, {});
    Params out;
    out.text(LIBRVK_PARAM_SUM, L"20.25");
    on.device->cashOutcome(out.list, output, {});
    Params x;
    x.integer(LIBRVK_PARAM_REPORT_TYPE, LIBRVK_RT_X);
    on.device->report(x.list, output, {});
    Params z;
    z.integer(LIBRVK_PARAM_REPORT_TYPE, LIBRVK_RT_CLOSE_SHIFT).text(1021, L"KASSIR");
    on.device->report(z.list, output, {});
    EXPECT_FALSE(on.device->isShiftOpened());
    EXPECT_EQ(0, errorOf([&] { on.device->doModeQuery(-1); })) << "the link works after the day";
}

INSTANTIATE_TEST_SUITE_P(Links, Orbek25DayOnEmulator, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &info) { return info.param ? "Pty" : "Tcp"; });

TEST(Orbek25RecordsOnEmulator, TheReceiptsLinesAndAttributesAreReadBack)
{
    P2x::OnEmulator<> on;
    Outputs output;
    on.device->openShift({}, output, {});
    sell(*on.device, LIBRVK_RT_SELL);

    Params lines;
    lines.integer(LIBRVK_PARAM_RECORDS_TYPE, LIBRVK_RT_LAST_DOCUMENT_LINES);
    on.device->beginReadRecords(lines.list, output, {});
    Params next;
    std::wstring text;
    for (int i = 0; i < 200 && errorOf([&] { on.device->readNextRecord(next.list, output, {}); }) == 0; ++i)
        text += output.getLast(LIBRVK_PARAM_TEXT)->asString() + L"\n";
    on.device->endReadRecords(next.list, output, {});
    EXPECT_NE(std::wstring::npos, text.find(L"SOUP")) << std::string(text.begin(), text.end());
    EXPECT_NE(std::wstring::npos, text.find(L"TOTAL"));

    output.reset();
    Params document;
    document.integer(LIBRVK_PARAM_RECORDS_TYPE, LIBRVK_RT_FN_DOCUMENT_TLVS).integer(LIBRVK_PARAM_DOCUMENT_NUMBER, lastDocumentNumber(*on.device));
    on.device->beginReadRecords(document.list, output, {});
    std::vector<std::uint32_t> tags;
    for (int i = 0; i < 200 && errorOf([&] { on.device->readNextRecord(next.list, output, {}); }) == 0; ++i)
        tags.push_back(output.getLast(LIBRVK_PARAM_TAG_NUMBER)->asInteger());
    on.device->endReadRecords(next.list, output, {});
    EXPECT_NE(tags.end(), std::find(tags.begin(), tags.end(), 1020u)) << "the receipt's total";
    EXPECT_NE(tags.end(), std::find(tags.begin(), tags.end(), 1021u)) << "the cashier written with it";
    output.reset();
}

TEST(Orbek25RecordsOnEmulator, TheReceiptGoesIntoTheDocumentsJournal)
{
    char pattern[] = "/tmp/p2x-day-journal-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    Rvk10::FiscalPrinter::Settings settings;
    settings.UseDocumentsJournal = true;
    settings.DocumentsJournalPath = (std::filesystem::path(pattern) / "journal.db").wstring();
    {
        P2x::OnEmulator<> on({}, settings);
        Outputs output;
        on.device->openShift({}, output, {});
        sell(*on.device, LIBRVK_RT_SELL);
        const std::uint32_t number = lastDocumentNumber(*on.device);
        std::unique_ptr<Rvk10::FiscalPrinter::Journal::IJournal> journal(Rvk10::FiscalPrinter::Journal::IJournal::get(settings));
        const auto documents = journal->getDocumentsLinesByNumbers(L"9999078900012345", number, number);
        ASSERT_EQ(1u, documents.size());
        std::wstring text;
        for (const auto &line : documents[0])
            text += line.text + L"\n";
        EXPECT_NE(std::wstring::npos, text.find(L"TEA")) << std::string(text.begin(), text.end());
    }
    std::filesystem::remove_all(pattern);
}

TEST(Orbek25FirmwareOnEmulator, AnImageIsFlashedReadBackOrRefused)
{
    const std::filesystem::path file = std::filesystem::path(testing::TempDir()) / ("p2x-emulator-firmware-" + std::to_string(::getpid()) + ".bin");
    {
        std::ofstream image(file, std::ios::binary);
        for (int i = 0; i < 1500; ++i)
            image.put(static_cast<char>(i % 256));
    }
    P2x::OnEmulator<> on;
    Params params;
    params.text(LIBRVK_PARAM_FILENAME, file.wstring());
    Outputs output;
    on.device->flashFirmware(params.list, output, {});
    const std::string firmware = on.control("firmware");
    EXPECT_NE(std::string::npos, firmware.find("\"bytes\":1500")) << firmware;
    EXPECT_NE(std::string::npos, firmware.find("\"ended\":true")) << firmware;
    EXPECT_NE(std::string::npos, firmware.find("\"reboots\":1")) << firmware;

    Params read;
    read.integer(LIBRVK_PARAM_RECORDS_TYPE, LIBRVK_RT_FIRMWARE).integer(LIBRVK_PARAM_FIRMWARE_CHUNK_SIZE, 1000);
    on.device->beginReadRecords(read.list, output, {});
    Params next;
    std::size_t bytes = 0;
    for (int i = 0; i < 100 && errorOf([&] { on.device->readNextRecord(next.list, output, {}); }) == 0; ++i)
        bytes += output.getLast(LIBRVK_PARAM_FIRMWARE_CHUNK_DATA)->asArray().size();
    on.device->endReadRecords(next.list, output, {});
    EXPECT_EQ(1500u, bytes) << "the image the register runs now";

    on.device->resetMode();
    ASSERT_EQ("", on.control("p2x bad-firmware"));
    EXPECT_EQ(LIBRVK_ERROR_INVALID_FIRMWARE, errorOf([&] { on.device->flashFirmware(params.list, output, {}); }));
    EXPECT_EQ(0, errorOf([&] { on.device->doModeQuery(-1); })) << "the link is active after a failed flash";
    std::filesystem::remove(file);
}

TEST(Orbek25MarkingOnEmulator, TheRegisterGivesTheProductCode)
{
    P2x::OnEmulator<> on;
    Params params;
    const std::string code = "0104600439931256215ABCDEFG";
    params.list.push_back(new Rvk10::Utils::ArrayProperty(LIBRVK_PARAM_MARKING_CODE, Rvk10::Utils::CmdBuf(code.data(), code.size())));
    Outputs output;
    on.device->parseMarkingCode(params.list, output, {});
    ASSERT_TRUE(output.isExists(1162));
    const Rvk10::Utils::CmdBuf value = output.getLast(1162)->asArray();
    ASSERT_EQ(16u, value.size());
    EXPECT_EQ(0x05, value[1]);
    EXPECT_EQ(std::string(code, 0, 14), std::string(value.begin() + 2, value.end()));
}

TEST(Orbek25BarcodesOnEmulator, AQrCodeIsDrawnByTheRegisterOrPrintedAsAPicture)
{
    P2x::OnEmulator<> on;
    Params params;
    params.text(LIBRVK_PARAM_BARCODE, std::wstring(150, L'Z')).integer(LIBRVK_PARAM_BARCODE_TYPE, LIBRVK_BT_QR).integer(LIBRVK_PARAM_SCALE, 3);
    Outputs output;
    on.device->printBarcode(params.list, output, {});
    const std::string drawn = on.control("barcodes-2x");
    EXPECT_NE(std::string::npos, drawn.find(std::string(150, 'Z'))) << drawn;

    const std::string before = on.control("state-2x");
    ASSERT_EQ("", on.control("p2x no-barcodes"));
    Params small;
    small.text(LIBRVK_PARAM_BARCODE, L"QR").integer(LIBRVK_PARAM_BARCODE_TYPE, LIBRVK_BT_QR);
    on.device->printBarcode(small.list, output, {});
    EXPECT_EQ(drawn, on.control("barcodes-2x")) << "not drawn by the register";
    EXPECT_NE(before, on.control("state-2x")) << "printed as a picture";
}

TEST(Orbek25RecordsOnEmulator, AnInterruptedStorageReadingIsStartedAgain)
{
    P2x::OnEmulator<> on;
    Outputs output;
    on.device->openShift({}, output, {});
    ASSERT_EQ("", on.control("p2x interrupt 2"));
    Params document;
    document.integer(LIBRVK_PARAM_RECORDS_TYPE, LIBRVK_RT_FN_DOCUMENT_TLVS).integer(LIBRVK_PARAM_DOCUMENT_NUMBER, lastDocumentNumber(*on.device));
    on.device->beginReadRecords(document.list, output, {});
    Params next;
    EXPECT_EQ(0, errorOf([&] { on.device->readNextRecord(next.list, output, {}); }));
    on.device->endReadRecords(next.list, output, {});
    output.reset();
}

namespace {

// A device on the emulator whose update reports are kept.
class UpdatedPrinter : public Printer {
public:
    using Printer::Printer;
    std::vector<double> fractions;

protected:
    void reportUpdateStatus(const std::wstring &, double fraction, const std::wstring &) override { fractions.push_back(fraction); }
    void reportUpdateFinished(const std::wstring &, const std::wstring &) override { fractions.push_back(1.0); }
};

}

TEST(Orbek25FirmwareOnEmulator, AnOnlineUpdateKeepsTheRegistersPicturesAndSettings)
{
    if (std::string(P2x::OnEmulator<>().control("beep-2x")).rfind("!", 0) == 0)
        GTEST_SKIP() << "the emulator's 2.x mode lacks the beep 88h of the warning slip";
    P2x::OnEmulator<UpdatedPrinter> on;
    Params picture;
    picture.integer(LIBRVK_PARAM_WIDTH, 16);
    picture.list.push_back(new Rvk10::Utils::ArrayProperty(LIBRVK_PARAM_PIXEL_BUFFER, Rvk10::Utils::CmdBuf(std::vector<unsigned char>(32, 1))));
    Outputs output;
    on.device->uploadPixelBuffer(picture.list, output, {});
    const std::string pictures = on.control("pictures-2x");
    on.device->onlineUpdate(Rvk10::Utils::CmdBuf(std::vector<unsigned char>(500, 0x5A)), on.device->doGetSerialNumber());
    const std::string firmware = on.control("firmware");
    EXPECT_NE(std::string::npos, firmware.find("\"bytes\":500")) << firmware;
    EXPECT_NE(std::string::npos, firmware.find("\"ended\":true")) << firmware;
    EXPECT_EQ(pictures, on.control("pictures-2x")) << "the pictures written back";
    const std::string beeps = on.control("beep-2x");
    std::size_t warnings = 0;
    for (std::size_t at = beeps.find("\"ms\":500"); at != std::string::npos; at = beeps.find("\"ms\":500", at + 1))
        ++warnings;
    EXPECT_EQ(3u, warnings) << beeps;
    ASSERT_FALSE(on.device->fractions.empty());
    EXPECT_DOUBLE_EQ(1.0, on.device->fractions.back());
    EXPECT_EQ(0, errorOf([&] { on.device->doModeQuery(-1); }));
}

// The user password of the mode entry and the access password of every add never reach the
// log, at any level: not in the command's dump, not in the frame's, not in the port's.
TEST(Orbek25SecretsOnEmulator, ThePasswordsOfItsFramesStayOutOfTheLog)
{
    Rvk10::FiscalPrinter::Settings settings;
    settings.UserPassword = L"73190528";
    settings.AccessPassword = L"4862";
    P2x::OnEmulator<> on({}, settings);
    ASSERT_EQ(on.control("access-password 4862"), "");
    ASSERT_EQ(on.control("user-password 73190528"), "");
    const DebugLog log;
    on.device->setMode(4);
    EXPECT_EQ(on.device->getMode(-1) & 0x0F, 4) << "the register took the passwords";
    const std::string text = log.text();
    EXPECT_NE(text.find("56 04 ***"), std::string::npos) << "the mode entry is logged up to its password";
    EXPECT_NE(text.find("DEBUG [Transport] send transport"), std::string::npos) << "frames are dumped at debug level";
    for (const char *secret : {"73 19 05 28", "73190528", "48 62 56", "48 62 45"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

// A buyer's e-mail or phone (tag 1008) reaches the register and never the log, at any level:
// not in the command's dump, not in the frame's, not in the port's, as text or as bytes.
TEST(Orbek25SecretsOnEmulator, TheBuyersContactStaysOutOfTheLog)
{
    for (const std::string contact : {"buyer.mail@example.org", "+79161234567"}) {
        SCOPED_TRACE(contact);
        P2x::OnEmulator<> on;
        const DebugLog log;
        Params open;
        open.integer(LIBRVK_PARAM_RECEIPT_TYPE, LIBRVK_RT_SELL).text(1021, L"KASSIR");
        open.text(1008, std::wstring(contact.begin(), contact.end()));
        Outputs output;
        ASSERT_EQ(0, errorOf([&] { on.device->openReceipt(open.list, output, {}); }));
        std::string hex;
        for (unsigned char c : contact) {
            char byte[4];
            std::snprintf(byte, sizeof byte, "%02X", c);
            hex += (hex.empty() ? "" : " ") + std::string(byte);
        }
        EXPECT_NE(on.control("storage-2x").find("\"1008\":{\"hex\":\"" + hex + "\""), std::string::npos)
            << "the register has the contact";
        const std::string text = log.text();
        EXPECT_NE(text.find("DEBUG [Transport] send transport"), std::string::npos) << "frames are dumped at debug level";
        EXPECT_NE(text.find("INFO [Transport] send E8 01 ***"), std::string::npos) << text;
        EXPECT_EQ(text.find(contact), std::string::npos);
        // No six of its bytes in a row, as a dump shows them.
        std::string shown;
        for (std::size_t from = 0; shown.empty() && from + 6 <= contact.size(); ++from)
            if (text.find(hex.substr(from * 3, 17)) != std::string::npos)
                shown = hex.substr(from * 3, 17);
        EXPECT_EQ(shown, "") << "the log shows the bytes of the contact";
    }
}

// A register that goes silent while its report prints: the report ends with the link's failure
// (no connection, not an interrupted report) once the register has answered no poll for the
// silence bound; a Z report too, whose own wait is a quarter of an hour.
TEST(Orbek25ReportsOnEmulator, ARegisterSilentDuringAReportIsNoConnection)
{
    for (const int type : {LIBRVK_RT_X, LIBRVK_RT_CLOSE_SHIFT}) {
        SCOPED_TRACE(type);
        P2x::OnEmulator<> on({}, Rvk10::FiscalPrinter::Settings(), false, [](auto &timings) {
            timings.reportPollMs = 300;
            timings.overallTimeouts = 2;
            timings.reportSilenceMs = 1000;
        });
        Outputs output;
        on.device->openShift({}, output, {});
        ASSERT_EQ(on.control("late-reports 1000"), "");
        const long before = on.emulator->commandsReceived();
        Params input;
        input.integer(LIBRVK_PARAM_REPORT_TYPE, type);
        auto report = std::async(std::launch::async, [&] {
            Outputs out;
            return errorOf([&] { on.device->report(input.list, out, Rvk10::Utils::Properties()); });
        });
        // The report prints (its mode is polled again and again); then the register goes silent.
        for (int i = 0; i < 2000 && on.emulator->commandsReceived() < before + 20; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(on.control("drop 1000000"), "");
        if (report.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << "the report did not end";
            on.emulator->kill();
        }
        EXPECT_EQ(report.get(), LIBRVK_ERROR_NO_CONNECTION);
    }
}
