// Commands of every group through the dapi C interface against the register
// emulator, over TCP, TLS and a pty, in both framings: what reaches the
// register (its command record) and what comes back.
#include "support/Counterparts.h"
#include "support/DapiClient.h"

#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <sstream>

using oxtest::DapiClient;
using oxtest::Emulator;

namespace {

// The transport selects how the emulator is started, the framing goes into its URI, and the name
// only labels the test.
struct Link {
    const char* name;
    const char* transport;
    const char* framing;
};

// The args of the last command `code` in the emulator's record.
std::string recordedArgs(Emulator& emulator, const std::string& code)
{
    // Stays empty when the command was never recorded. Later matches overwrite earlier ones, so
    // the last one wins.
    std::string args;
    for (const auto& line : emulator.control->send("commands")) {
        std::istringstream in(line);
        std::string seq, conn, c;
        in >> seq >> conn >> c;
        // The whole word is compared, so "50" does not match a longer code such as "FF50".
        if (c != code)
            continue;
        const auto at = line.find("args=");
        // Takes the text from behind "args=" up to the next blank. When args is the last field,
        // find gives npos and substr stops at the end of the line.
        args = line.substr(at + 5, line.find(' ', at) - at - 5);
    }
    return args;
}

} // namespace

class RegisterCommands : public ::testing::TestWithParam<Link> {
protected:
    void SetUp() override
    {
        emulator = std::make_unique<Emulator>(GetParam().transport);
        ASSERT_EQ(client.connect(emulator->uri(GetParam().framing)), 0);
    }
    // Declared before the client so that it is destroyed after it: the register outlives the
    // connection. Each test gets its own pair, so no session or record carries over.
    std::unique_ptr<Emulator> emulator;
    DapiClient client;
};

TEST_P(RegisterCommands, StatusAndInformation)
{
    const auto shortStatus = client.ok(R"({"command":"short_status"})");
    EXPECT_EQ(shortStatus.at("ecrMode").as_int64(), 4);
    EXPECT_EQ(shortStatus.at("operatorNumber").as_int64(), 1);
    const auto longStatus = client.ok(R"({"command":"long_status"})");
    EXPECT_EQ(longStatus.at("serialNumber").to_number<std::uint64_t>(), 1234567890123u);
    EXPECT_TRUE(longStatus.at("innEntered").as_bool());
    const auto model = client.ok(R"({"command":"device_model"})");
    EXPECT_EQ(model.at("model").as_int64(), 0);
    const auto params = client.ok(R"({"command":"model_params"})");
    EXPECT_EQ(params.at("maxCmdLength").as_int64(), 255);
    const auto properties = client.ok(R"({"command":"properties"})");
    EXPECT_EQ(properties.at("FsTableNmb").as_int64(), 18);
    client.ok(R"({"command":"cash_register","number":241})");
    EXPECT_EQ(recordedArgs(*emulator, "1A"), "F1");
    client.ok(R"({"command":"cash_register","number":300})");
    // A number above 255 takes two bytes, low byte first: 300 is 0x012C and goes out as 2C01,
    // while 241 fits in the single byte F1.
    EXPECT_EQ(recordedArgs(*emulator, "1A"), "2C01");
    // 51 is the error being asked about, not the result of this command, which is 0.
    const auto refused = client.run(R"({"command":"error_description","error":51})");
    EXPECT_EQ(oxtest::codeOf(refused), 0);
    EXPECT_FALSE(refused.at("fields").as_object().at("description").as_string().empty());
}

TEST_P(RegisterCommands, ReceiptCashAndSession)
{
    client.ok(R"({"command":"open_session"})");
    client.ok(R"({"command":"cash_in","sum":"100.00"})");
    // Sums travel as kopecks in five bytes, low byte first: 100.00 is 10000, or 0x2710.
    EXPECT_EQ(recordedArgs(*emulator, "50"), "1027000000");
    // A JSON number instead of a string: 0.29 times 100 in a double is just under 29, so cutting
    // off the fraction would send 1C instead of 1D.
    client.ok(R"({"command":"cash_out","sum":0.29})");
    EXPECT_EQ(recordedArgs(*emulator, "51"), "1D00000000");
    client.ok(R"({"command":"open_check","type":0})");
    client.ok(R"({"command":"item","operation":1,"quantity":1.5,"price":"0.29","tax":2,"department":1,)"
              R"("payment_type_sign":4,"payment_item_sign":1,"name":"Молоко «Ясное» €"})");
    // Quantity 1500000 millionths, price 29 kopecks, sums by the register, then the name in Windows-1251.
    EXPECT_EQ(recordedArgs(*emulator, "FF46"),
              "0160E3160000001D00000000FFFFFFFFFFFFFFFFFFFF02010401CCEEEBEEEAEE20ABDFF1EDEEE5BB2088");
    const auto sub = client.ok(R"({"command":"subtotal"})");
    // 1.5 times 29 kopecks is 43.5, rounded up to 44. The change below follows from it: 100 - 44 =
    // 56.
    EXPECT_EQ(sub.at("subTotal").as_int64(), 44);
    const auto closed = client.ok(R"({"command":"close_check","payments":["1.00"],"tax_type":1,"text":"Спасибо"})");
    EXPECT_EQ(closed.at("change").as_int64(), 56);
    EXPECT_GT(closed.at("fiscalSign").as_int64(), 0);
    client.ok(R"({"command":"x_report"})");
    client.ok(R"({"command":"z_report"})");
    // The Z report closed the session, so the mode is back to the 4 that a fresh register reports.
    EXPECT_EQ(client.ok(R"({"command":"short_status"})").at("ecrMode").as_int64(), 4);

    const auto refused = client.run(R"({"command":"cash_in","sum":"1.00"})");
    EXPECT_EQ(oxtest::codeOf(refused), 0x3D);
    // The session is still closed, so a request reaching the register would give 0x3D as above.
    // The -9 shows that the unreadable sum is rejected first.
    const auto badSum = client.run(R"({"command":"cash_in","sum":"abc"})");
    EXPECT_EQ(oxtest::codeOf(badSum), -9);
}

TEST_P(RegisterCommands, FiscalStorage)
{
    const auto status = client.ok(R"({"command":"fs_status"})");
    EXPECT_EQ(status.at("fnNumber").as_string(), "9999078900012345");
    const auto results = client.ok(R"({"command":"fs_fiscal_results"})");
    EXPECT_EQ(results.at("inn").as_string(), "7700000000");
    EXPECT_TRUE(results.at("isFfd12").as_bool());
    client.ok(R"({"command":"open_session"})");
    EXPECT_EQ(client.ok(R"({"command":"fs_session_params"})").at("fnSessionState").as_int64(), 1);
    client.ok(R"({"command":"open_check","type":0})");
    client.ok(R"({"command":"item","quantity":"2","price":"10.50","name":"Чай"})");
    const auto tags = client.ok(R"({"command":"fs_write_tlv","tags":[{"tag":1008,"text":"client@example.com"},)"
                                R"({"tag":1228,"text":"7700000000"}]})");
    // 1228 is filled up to 12 characters with blanks.
    EXPECT_EQ(tags.at("tlv").as_string(),
              "F0031200636C69656E74406578616D706C652E636F6DCC040C00373730303030303030302020");
    client.ok(R"({"command":"fs_operation_tlv","tags":[{"tag":1197,"text":"шт"}]})");
    // The text of this tag is in code page 866, where "шт" is E8E2; the item name in the receipt
    // test goes out in Windows-1251.
    EXPECT_EQ(recordedArgs(*emulator, "FF4D"), "AD040200E8E2");
    EXPECT_EQ(client.ok(R"({"command":"fs_buffer_data"})").at("maxBlockSize").as_int64(), 128);
    client.ok(R"({"command":"cancel_check"})");
}

TEST_P(RegisterCommands, PrintingTablesAndUploads)
{
    client.ok(R"({"command":"print_line","text":"Заказ №12: борщ","font":1})");
    client.ok(R"({"command":"feed","lines":2})");
    EXPECT_NE(emulator->control->joined("paper").find("Заказ №12: борщ"), std::string::npos);
    const auto font = client.ok(R"({"command":"font_params","font":1})");
    EXPECT_GT(font.at("printWidth").as_int64(), 0);
    client.ok(R"({"command":"print_2d_barcode","data":"https://example.invalid/receipt/1","type":3,"parameters":[0,0,3,0,2]})");
    EXPECT_EQ(recordedArgs(*emulator, "DD").substr(0, 4), "0000");
    client.ok(R"({"command":"print_barcode","barcode":"4600000000011"})");
    // The first twelve digits, 460000000001, travel as a five-byte number, low byte first. The
    // thirteenth, the check digit, is not sent.
    EXPECT_EQ(recordedArgs(*emulator, "C2"), "01F8221A6B");
    // A code that does not begin with a digit is refused, not printed as 0.
    for (const char* barcode : {"abc", "-1", " 46", ""}) {
        // Ordinary number parsing would accept some of these: strtoll skips a leading blank, takes
        // a sign, and reads "abc" or an empty text as 0.
        EXPECT_EQ(oxtest::codeOf(client.run(std::string(R"({"command":"print_barcode","barcode":")") + barcode + "\"}")), -9)
            << barcode;
        // The last recorded barcode is still the valid one, so the refused code did not reach the
        // register.
        EXPECT_EQ(recordedArgs(*emulator, "C2"), "01F8221A6B") << barcode;
    }

    const auto structure = client.ok(R"({"command":"table_structure","table":2})");
    EXPECT_GE(structure.at("rowCount").as_int64(), 30);
    client.ok(R"({"command":"write_table","table":2,"row":1,"field":2,"text":"Кассир Иванова"})");
    // Reading the same cell back shows that Cyrillic text survives the conversion in both
    // directions.
    EXPECT_EQ(client.ok(R"({"command":"read_table","table":2,"row":1,"field":2})").at("value").as_string(), "Кассир Иванова");
    client.ok(R"({"command":"finish_document","mode":0})");
}

TEST_P(RegisterCommands, MarkingCodes)
{
    client.ok(R"({"command":"open_session"})");
    client.ok(R"({"command":"open_check","type":0})");
    const std::string code = "0104600000000011215abcdefghijkl";
    const auto check = client.ok(R"({"command":"check_marking_code","code":")" + code + R"(","item_status":1,"mode":0})");
    EXPECT_EQ(check.at("markingType2").as_int64(), 5);
    // 01 is the item status, 00 the mode, and 1F the length of the 31-character code.
    EXPECT_EQ(recordedArgs(*emulator, "FF61").substr(0, 8), "01001F00");
    client.ok(R"({"command":"accept_marking_code","accept":true})");
    client.ok(R"({"command":"item","quantity":1,"price":"89.90","name":"Вода"})");
    client.ok(R"({"command":"assign_mark","code":")" + code + R"(","mco_su":true})");
    EXPECT_EQ(recordedArgs(*emulator, "FF67").substr(0, 2), "1F");
    // One length byte and 31 code bytes make 64 hex digits, so this is what follows the code. A
    // code of another length needs a different offset here and another 1F above.
    EXPECT_EQ(recordedArgs(*emulator, "FF67").substr(64), "FF000000");
    client.ok(R"({"command":"cancel_check"})");
}

// Every transport is paired with both framings, so each test of the fixture runs six times.
INSTANTIATE_TEST_SUITE_P(Links, RegisterCommands,
                         ::testing::Values(Link{"tcp_v1", "tcp", "v1"}, Link{"tcp_v2", "tcp", "v2"},
                                           Link{"tls_v2", "tls", "v2"}, Link{"tls_v1", "tls", "v1"},
                                           Link{"pty_v1", "pty", "v1"}, Link{"pty_v2", "pty", "v2"}),
                         [](const auto& info) { return std::string(info.param.name); });
