// The classic property-and-method interface against the register emulator:
// the same life cycle as the JSON tasks driven through properties and
// methods, the result convention, the call log and the hidden password.
#include "classic/classic_interface.h"
#include "support/Counterparts.h"
#include "support/JsonDriver.h"
#include "support/LogCapture.h"
#include "support/TaskText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

using kkt_driver::classic_interface;
using namespace oxtest;

namespace {

std::string state(Emulator& emulator, const std::string& key)
{
    const auto lines = stateLines(emulator.control->send("state"), key + "=");
    return lines.empty() ? std::string() : lines.back();
}

class ClassicLifeCycle : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        emulator = std::make_unique<Emulator>("tcp");
        ci.Set_ConnectionURI(emulator->uri(GetParam()));
        ASSERT_EQ(ci.Connect(), 0);
        ci.Set_Password(1);
    }

    // One sale item (operation type 1) of the open receipt at the 20 % rate, paid in full.
    int addItem(const std::string& name, double quantity, std::int64_t price)
    {
        ci.Set_CheckType(1);
        ci.Set_Quantity(quantity);
        ci.Set_Price(price);
        ci.Set_Summ1Enabled(false);
        ci.Set_TaxValueEnabled(false);
        ci.Set_Tax1(1);
        ci.Set_Department(1);
        ci.Set_PaymentTypeSign(4);
        ci.Set_PaymentItemSign(1);
        ci.Set_StringForPrinting(name);
        return ci.FNOperation();
    }

    // The cash in the drawer (register 241); -1 when it cannot be read.
    std::int64_t cashInDrawer()
    {
        ci.Set_RegisterNumber(241);
        return ci.GetCashReg() == 0 ? ci.Get_ContentsOfCashRegister() : -1;
    }

    std::unique_ptr<Emulator> emulator;
    classic_interface ci;
};

TEST_P(ClassicLifeCycle, ShiftReceiptTagsTablesAndPrinting)
{
    // The connection read the register's identity and status.
    EXPECT_EQ(ci.Get_UDescription(), "ЭМУЛЯТОР-Ф");
    EXPECT_EQ(ci.Get_SerialNumber(), "1234567890123");
    EXPECT_EQ(ci.Get_ECRMode(), 4);

    // Opening the shift with a cashier tag.
    EXPECT_EQ(ci.FNBeginOpenSession(), 0);
    ci.Set_TagNumber(1021);
    ci.Set_TagType(7);
    ci.Set_TagValueStr("Иванова");
    EXPECT_EQ(ci.FNSendTag(), 0);
    EXPECT_EQ(ci.FNOpenSession(), 0);
    EXPECT_EQ(state(*emulator, "session"), "open");
    EXPECT_EQ(ci.FNGetCurrentSessionParams(), 0);
    EXPECT_EQ(ci.Get_SessionNumber(), 1);
    EXPECT_EQ(ci.Get_FNSessionState(), 1);

    ci.Set_Summ1(100050);
    EXPECT_EQ(ci.CashIncome(), 0);
    EXPECT_EQ(cashInDrawer(), 100050);

    // A receipt: one item with a structured tag of its own, subtotal, close.
    ci.Set_CheckType(0);
    EXPECT_EQ(ci.OpenCheck(), 0);
    EXPECT_EQ(addItem("Борщ", 1.5, 15050), 0);
    ci.Set_TagNumber(1224);
    EXPECT_EQ(ci.FNBeginSTLVTag(), 0);
    EXPECT_EQ(ci.Get_TagID(), 0);
    ci.Set_TagNumber(1225);
    ci.Set_TagType(7);
    ci.Set_TagValueStr("Поставщик");
    EXPECT_EQ(ci.FNAddTag(), 0);
    EXPECT_EQ(ci.FNSendSTLVTagOperation(), 0);
    EXPECT_EQ(ci.Get_TLVData().size(), 4u + 4u + 9u);
    EXPECT_EQ(ci.CheckSubTotal(), 0);
    EXPECT_EQ(ci.Get_Summ1(), 22575);
    ci.Set_Summ1(30000);
    EXPECT_EQ(ci.FNCloseCheckEx(), 0);
    EXPECT_EQ(ci.Get_DocumentNumber(), 3u);
    EXPECT_FALSE(ci.Get_FiscalSignAsString().empty());
    EXPECT_EQ(state(*emulator, "event").rfind("receipt 3 total 22575 change 7425", 0), 0u);

    // Table cells: numbers and texts.
    ci.Set_TableNumber(19);
    ci.Set_RowNumber(1);
    ci.Set_FieldNumber(2);
    ci.Set_ValueOfFieldInteger(9999);
    EXPECT_EQ(ci.WriteTable(), 0);
    ci.Set_ValueOfFieldInteger(0);
    EXPECT_EQ(ci.ReadTable(), 0);
    EXPECT_EQ(ci.Get_ValueOfFieldInteger(), 9999);
    ci.Set_FieldNumber(1);
    EXPECT_EQ(ci.ReadTable(), 0);
    EXPECT_EQ(ci.Get_ValueOfFieldString(), "127.0.0.1");

    // Printing: a line, a 2D barcode uploaded and printed from the same block.
    ci.Set_FontType(1);
    ci.Set_StringForPrinting("Спасибо");
    EXPECT_EQ(ci.PrintStringWithFont(), 0);
    ci.Set_BarCode(std::string(130, 'q'));
    ci.Set_BarcodeType(3);
    ci.Set_BarcodeStartBlockNumber(1);
    EXPECT_EQ(ci.LoadAndPrint2DBarcode(), 0);
    const auto paper = emulator->control->send("paper");
    EXPECT_EQ(paper.back(), "[2d barcode type 3 align 1: " + std::string(130, 'q') + "]");

    EXPECT_EQ(ci.FNBeginCloseSession(), 0);
    EXPECT_EQ(ci.FNCloseSession(), 0);
    EXPECT_EQ(state(*emulator, "session"), "closed");
    EXPECT_EQ(ci.FNGetStatus(), 0);
    EXPECT_EQ(ci.Get_SerialNumber(), "9999078900012345");
    EXPECT_EQ(ci.Disconnect(), 0);
}

// Cash out, a cancelled receipt, a correction receipt, the X report and a
// marking code checked, accepted and bound to its item.
TEST_P(ClassicLifeCycle, CashCancelCorrectionReportAndMarking)
{
    EXPECT_EQ(ci.FNBeginOpenSession(), 0);
    EXPECT_EQ(ci.FNOpenSession(), 0);
    ci.Set_Summ1(5000);
    EXPECT_EQ(ci.CashIncome(), 0);
    ci.Set_Summ1(1250);
    EXPECT_EQ(ci.CashOutcome(), 0);
    EXPECT_EQ(cashInDrawer(), 3750);
    ci.Set_Summ1(3751);
    EXPECT_EQ(ci.CashOutcome(), 0x46); // more than the drawer holds

    // A receipt cancelled after its first item.
    ci.Set_CheckType(0);
    EXPECT_EQ(ci.OpenCheck(), 0);
    EXPECT_EQ(addItem("Чай", 1, 500), 0);
    EXPECT_NE(state(*emulator, "receipt"), "none");
    EXPECT_EQ(ci.CancelCheck(), 0);
    EXPECT_EQ(state(*emulator, "receipt"), "none");

    // A correction of a sale.
    ci.Set_CheckType(0);
    EXPECT_EQ(ci.FNOpenCheckCorrection(), 0);
    EXPECT_EQ(addItem("Чай", 1, 1000), 0);
    ci.Set_Summ1(1000);
    EXPECT_EQ(ci.FNCloseCheckEx(), 0);
    EXPECT_EQ(state(*emulator, "event"),
              "correction receipt 3 total 1000 change 0 tax-system 0 payments 1000 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 taxes 0 0 0 0 0 0 0 0 0 0");

    EXPECT_EQ(ci.PrintReportWithoutCleaning(), 0);
    const auto paper = emulator->control->send("paper");
    EXPECT_NE(std::find_if(paper.begin(), paper.end(), [](const std::string& l) { return l.find("ОТЧЕТ БЕЗ ГАШЕНИЯ") != std::string::npos; }),
              paper.end());

    // A marking code: out-of-range arguments never reach the register; the
    // local check's answer lands in the properties; accepted, then bound.
    const std::string mark = "010460406000600021N4N57RSCBUZTQ\x1d" "2403004002910161218\x1d" "93tIAF";
    ci.Set_BarCode(mark);
    ci.Set_CheckItemMode(0);
    ci.Set_MeasureUnit(0);
    ci.Set_DivisionalQuantity(false);
    ci.Set_ItemStatus(5);
    EXPECT_EQ(ci.FNCheckItemBarcode2(), -9);
    ci.Set_ItemStatus(1);
    emulator->control->send("set mark-answer 1 0 5 2 0 7");
    EXPECT_EQ(ci.FNCheckItemBarcode2(), 0);
    EXPECT_EQ(ci.Get_CheckItemLocalResult(), 1);
    EXPECT_EQ(ci.Get_MarkingType2(), 5);
    EXPECT_EQ(ci.Get_KMServerCheckingStatus(), 7);
    EXPECT_EQ(ci.FNAcceptMarkingCode(), 0);
    ci.Set_CheckType(0);
    EXPECT_EQ(ci.OpenCheck(), 0);
    EXPECT_EQ(addItem("Сыр", 1, 700), 0);
    ci.Set_BarCode(mark);
    EXPECT_EQ(ci.FNSendItemBarcode(), 0);
    ci.Set_Summ1(700);
    EXPECT_EQ(ci.FNCloseCheckEx(), 0);
    auto events = stateLines(emulator->control->send("state"), "event=");
    ASSERT_GE(events.size(), 4u);
    events.erase(events.begin(), events.end() - 4);
    EXPECT_EQ(events, (std::vector<std::string>{
                          "checked " + mark + " status 1", "accepted " + mark, "bound " + mark,
                          "receipt 4 total 700 change 0 tax-system 0 payments 700 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 taxes 0 0 0 0 0 0 0 0 0 0"}));
}

TEST_P(ClassicLifeCycle, FailuresBecomeResultCodes)
{
    // A register refusal: its own code (no session: 0x3D).
    ci.Set_CheckType(0);
    EXPECT_EQ(ci.OpenCheckNDS20(), 0x3D);
    EXPECT_EQ(ci.GetECRStatus(), 0); // success after a failure
    // A value out of range never reaches the register.
    LogCapture::clear();
    ci.Set_TableNumber(300);
    EXPECT_EQ(ci.ReadTable(), -9);
    EXPECT_TRUE(LogCapture::contains("Invalid property TableNumber"));
    ci.Set_Tax1(1);
    ci.Set_CheckType(5);
    EXPECT_EQ(ci.FNOperation(), -9);
    EXPECT_TRUE(LogCapture::contains("Invalid property CheckType"));
    // Model parameters are numbered 0 to 83: no other number reads one of them.
    for (const int number : {-1, -64, INT_MIN, 84, INT_MAX}) {
        ci.Set_ModelParamNumber(number);
        EXPECT_EQ(ci.ReadModelParamValue(), -9) << number;
    }
    ci.Set_ModelParamNumber(75);
    EXPECT_EQ(ci.ReadModelParamValue(), 0);
    EXPECT_GT(ci.Get_ModelParamValue(), 0);
    // Not offered by this driver.
    EXPECT_EQ(ci.PrintBarcodeGraph(), -12);
    // Structure errors of tags.
    EXPECT_EQ(ci.FNAddTag(), -8);
    EXPECT_TRUE(LogCapture::contains("Call FNBeginSTLVTag first"));
    // A text without leading digits is no EAN-13 number: an "other" failure.
    ci.Set_BarCode("abc");
    EXPECT_EQ(ci.PrintBarCode(), -8);
    // A register that is gone: the link's failure.
    emulator->control->send("fault close 1");
    EXPECT_EQ(ci.GetECRStatus(), -1);
}

// A linear barcode is the number of the text's first twelve characters:
// leading blanks skipped, the digits up to the first other character (an
// EAN-13 code goes without its check digit). A text whose first character
// after the blanks is not a digit, a sign included, is refused (-8) and
// prints nothing.
TEST_P(ClassicLifeCycle, ALinearBarcodeIsTheNumberOfItsLeadingDigits)
{
    const struct {
        const char* barcode;
        int result;
        const char* printed;
    } cases[] = {
        {"4600000000008", 0, "[barcode 460000000000]"},
        {"46000000000", 0, "[barcode 46000000000]"},
        {" 12abc", 0, "[barcode 12]"},
        {"abc", -8, nullptr},
        {"", -8, nullptr},
        {"-1", -8, nullptr},
        {" -460000000000", -8, nullptr},
        {"+12", -8, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.barcode);
        emulator->control->send("clear-paper");
        ci.Set_BarCode(c.barcode);
        EXPECT_EQ(ci.PrintBarCode(), c.result);
        const auto paper = emulator->control->send("paper");
        if (c.printed)
            EXPECT_EQ(paper, std::vector<std::string>{c.printed});
        else
            EXPECT_TRUE(paper.empty()) << paper.front();
    }
}

// A host's log callback runs inside a method: a call of that same interface
// from there is refused (-3) and leaves the running method and the connection
// alone; another interface answers from there as anywhere.
TEST_P(ClassicLifeCycle, TheLogCallbackMayNotCallTheInterfaceThatIsLogging)
{
    classic_interface other;
    other.Set_ConnectionURI(emulator->uri(GetParam()));
    ASSERT_EQ(other.Connect(), 0);
    const struct {
        const char* name;
        std::function<int()> call;
        int result;
    } nested[] = {
        {"Disconnect of the same interface", [&] { return ci.Disconnect(); }, -3},
        {"GetECRStatus of the same interface", [&] { return ci.GetECRStatus(); }, -3},
        {"GetECRStatus of another interface", [&] { return other.GetECRStatus(); }, 0},
    };
    for (const auto& n : nested) {
        SCOPED_TRACE(n.name);
        static thread_local bool inside = false;
        std::vector<int> results;
        LogCapture::onLine([&](const std::string&) {
            if (inside || results.size() >= 2)
                return;
            inside = true;
            results.push_back(n.call());
            inside = false;
        });
        const int outer = ci.GetECRStatus();
        LogCapture::onLine(nullptr);
        EXPECT_EQ(outer, 0);
        EXPECT_EQ(results, std::vector<int>(2, n.result));
        EXPECT_EQ(ci.GetECRStatus(), 0);
        EXPECT_EQ(ci.Get_ECRMode(), 4);
    }
}

// The log callback reaches the property setters too: a setter of the
// interface whose method is logging stores nothing, so the upload and the
// print use the data, type and password the method was called with. Its
// getters still answer, its methods are refused (-3), and the setters of
// another interface store as anywhere.
TEST_P(ClassicLifeCycle, TheLogCallbackMayNotSetPropertiesOfTheInterfaceThatIsLogging)
{
    const std::string data(130, 'q');
    classic_interface other;
    other.Set_ConnectionURI(emulator->uri(GetParam()));
    int mode = -1;
    int method = 0;
    const struct {
        const char* name;
        std::function<void()> call;
    } nested[] = {
        {"Set_BarCode of the same interface", [&] { ci.Set_BarCode(std::string(70, 'z')); }},
        {"Set_BarcodeType of the same interface", [&] { ci.Set_BarcodeType(9); }},
        {"Set_Password of the same interface", [&] { ci.Set_Password(77); }},
        {"Set_ConnectionURI of the same interface", [&] { ci.Set_ConnectionURI("tcp://127.0.0.1:1"); }},
        {"Get_ECRMode of the same interface", [&] { mode = ci.Get_ECRMode(); }},
        {"GetECRStatus of the same interface", [&] { method = ci.GetECRStatus(); }},
        {"Set_BarCode of another interface", [&] { other.Set_BarCode(std::string(70, 'z')); }},
    };
    for (const auto& n : nested) {
        SCOPED_TRACE(n.name);
        ci.Set_BarCode(data);
        ci.Set_BarcodeType(3);
        ci.Set_Password(1);
        ci.Set_ConnectionURI(emulator->uri(GetParam()));
        static thread_local bool inside = false;
        int lines = 0;
        LogCapture::onLine([&](const std::string&) {
            // Not on the first lines: the change comes after the first block went out.
            if (inside || ++lines < 4)
                return;
            inside = true;
            n.call();
            inside = false;
        });
        const int result = ci.LoadAndPrint2DBarcode();
        LogCapture::onLine(nullptr);
        ASSERT_GE(lines, 4);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(emulator->control->send("paper").back(), "[2d barcode type 3 align 1: " + data + "]");
        EXPECT_EQ(ci.Get_ConnectionURI(), emulator->uri(GetParam()));
        // The cashier's password still opens the register.
        EXPECT_EQ(ci.GetECRStatus(), 0);
    }
    EXPECT_EQ(mode, 4);
    EXPECT_EQ(method, -3);
    // The other interface took its data: uploaded from block 0 and printed.
    ASSERT_EQ(other.Connect(), 0);
    other.Set_Password(1);
    other.Set_BarcodeType(3);
    EXPECT_EQ(other.LoadAndPrint2DBarcode(), 0);
    EXPECT_EQ(emulator->control->send("paper").back(), "[2d barcode type 3 align 1: " + std::string(70, 'z') + "]");
}

INSTANTIATE_TEST_SUITE_P(Framings, ClassicLifeCycle, ::testing::Values("v1", "v2"),
                         [](const auto& info) { return std::string(info.param); });

TEST(ClassicCallLog, NamesArgumentsAndResultsButNeverThePassword)
{
    Emulator emulator("tcp");
    LogCapture::clear();
    {
        classic_interface ci;
        ci.Set_ConnectionURI(emulator.uri("v2"));
        EXPECT_EQ(ci.Connect(), 0);
        // Eight digits: a thread id, a port or a time in a log line never
        // holds them by chance, as a short number's digits might.
        ci.Set_Password(80986801);
        ci.Set_Summ1(150);
        ci.Set_UseReceiptRibbon(true);
        ci.Set_Quantity(1.5);
        ci.Set_BarcodeAlignment(classic_interface::baLeft);
        ci.Set_BarcodeAlignment(static_cast<classic_interface::TBarcodeAlignment>(7));
        ci.Set_StringForPrinting("a,");
        EXPECT_EQ(ci.Get_ECRMode(), 4);
        EXPECT_EQ(ci.PrintBarcodeGraph(), -12);
    }
    EXPECT_TRUE(LogCapture::contains("Connect()"));
    EXPECT_TRUE(LogCapture::contains("Connect() ok"));
    EXPECT_TRUE(LogCapture::contains("Set_Password()"));
    EXPECT_FALSE(LogCapture::contains("80986801"));
    EXPECT_TRUE(LogCapture::contains("Set_Summ1(`150`)"));
    EXPECT_TRUE(LogCapture::contains("Set_UseReceiptRibbon(`true`)"));
    EXPECT_TRUE(LogCapture::contains("Set_Quantity(`1.5`)"));
    EXPECT_TRUE(LogCapture::contains("Set_BarcodeAlignment(`baLeft`)"));
    EXPECT_TRUE(LogCapture::contains("Set_BarcodeAlignment(``)"));
    EXPECT_TRUE(LogCapture::contains("Set_StringForPrinting(`a,`)"));
    EXPECT_TRUE(LogCapture::contains("Get_ECRMode() -> `4`"));
    EXPECT_TRUE(LogCapture::contains("PrintBarcodeGraph() fail"));
    EXPECT_FALSE(LogCapture::contains("PrintBarcodeGraph() ok"));
    EXPECT_TRUE(LogCapture::contains("~classic_interface()"));
    // The start banner is written once per process.
    { classic_interface another; }
    EXPECT_LE(LogCapture::count("classic_oxdrv log start!"), 1u);
}

TEST(ClassicCallLog, TaskPasswordsAreNotLogged)
{
    // 0x04D3C2B1: its decimal text and its bytes in a frame are easy to spot.
    Emulator emulator("tcp");
    configureDriver(emulator, "v2");
    emulator.control->send("set table 2 5 1 80986801"); // the password of cashier 5
    const char* tasks[] = {
        R"({"type":"getFnStatus","password":80986801})",
        R"({"type":"getFnStatus", "password" : "80986801"})",
        R"({"password":80986801,"type":"reportX"})",
        R"({"type":"getFnStatus","p\u0061ssword":80986801})", // the key spelt with an escape
    };
    for (const char* task : tasks) {
        LogCapture::clear();
        const std::string answer = runTask(task);
        EXPECT_EQ(answer.find("failed"), std::string::npos) << task << ": " << answer;
        EXPECT_TRUE(LogCapture::contains(R"("password":"***")") || LogCapture::contains(R"("password" : "***")")) << task;
        EXPECT_TRUE(LogCapture::contains("Set_Password()")) << task;
        for (const char* secret : {"80986801", "B1C2D304", "B1 C2 D3 04", "b1c2d304", "b1 c2 d3 04"})
            EXPECT_FALSE(LogCapture::contains(secret)) << task << ": " << secret;
    }
    // A task that is no JSON is logged as it came, its password masked all the same.
    LogCapture::clear();
    EXPECT_EQ(runTask(R"({"type":"getFnStatus","password":80986801)"), R"({"code":32775,"message":"system error","status":"failed"})");
    EXPECT_TRUE(LogCapture::contains(R"({"type":"getFnStatus","password":"***")"));
    EXPECT_FALSE(LogCapture::contains("80986801"));
}

} // namespace
