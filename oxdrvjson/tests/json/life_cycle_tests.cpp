// Every task kind of the JSON interface through kkt_driver::request and
// kkt_driver::response against the register emulator, over framing version 1
// and version 2, with the exact answer texts (date-times shown as <time>) and
// what the register did with each task.
#include "support/Counterparts.h"
#include "support/JsonDriver.h"
#include "support/TaskText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace oxtest;

namespace {

// \x1d is the group separator between the parts of the code. The literal is split after each one
// because a hex escape would otherwise swallow the digits that follow.
const std::string kMark = "010460406000600021N4N57RSCBUZTQ\x1d" "2403004002910161218\x1d" "93tIAF";

// A task with {MARK} replaced by the marking code in Base64.
std::string withMark(std::string task)
{
    // The loop ends because Base64 text contains no braces, so a replacement can never bring the
    // placeholder back.
    const std::string placeholder = "{MARK}";
    for (auto at = task.find(placeholder); at != std::string::npos; at = task.find(placeholder))
        task.replace(at, placeholder.size(), base64(kMark));
    return task;
}

// Runs each test once per framing version; the parameter, "v1" or "v2", chooses the emulator
// address that the driver is configured with.
class JsonLifeCycle : public ::testing::TestWithParam<const char*> {
protected:
    // Every test gets its own emulator, so document and receipt numbers start afresh and can be
    // written out in the expected answers. If configuring fails, the fatal assertion keeps the
    // test body from running.
    void SetUp() override
    {
        emulator = std::make_unique<Emulator>("tcp");
        ASSERT_EQ(configureDriver(*emulator, GetParam()),
                  R"({"status":"completed","uri":")" + emulator->uri(GetParam()) + R"("})");
    }

    // Compares the whole answer text, so a new, missing or reordered key fails the test. The
    // marking code is filled in on the task side only, and the failure message shows the task in
    // its short form with {MARK}.
    void expect(const std::string& task, const std::string& answer)
    {
        EXPECT_EQ(withoutTimes(runTask(withMark(task))), answer) << task;
    }
    // The state comes over the emulator's control connection and not through the driver, so it
    // shows what reached the register independently of the answer.
    std::vector<std::string> state() { return emulator->control->send("state"); }
    // Reads from row 1 of the table. The joined text keeps its line end, hence comparisons with
    // "1\n".
    std::string cell(int table, int field) { return emulator->control->joined("table " + std::to_string(table) + " 1 " + std::to_string(field)); }
    // Reading also clears the paper, so a call returns what was printed since the previous one. A
    // step that needs several checks must keep the result in a variable.
    std::vector<std::string> paper()
    {
        auto lines = emulator->control->send("paper");
        emulator->control->send("clear-paper");
        return lines;
    }
    // Looks for the text anywhere within a single line; a text broken over two lines is not found.
    bool printed(const std::vector<std::string>& lines, const std::string& text)
    {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    // Gives the newest event, or an empty text when there is none, so that a comparison fails
    // instead of back() being called on an empty list.
    std::string lastEvent()
    {
        const auto events = stateLines(state(), "event=");
        return events.empty() ? std::string() : events.back();
    }

    std::unique_ptr<Emulator> emulator;
};

// One shift from opening to closing, where the steps depend on each other. Every fiscal document
// takes the next number: 2 for the opening, 3 to 10 for the receipts and 11 for the closing. A
// document added, removed or moved changes the expected numbers after it.
TEST_P(JsonLifeCycle, ShiftCashReceiptsAndCorrections)
{
    expect(R"({"type":"test"})", "{}");
    expect(R"({"type":"getDeviceStatus","password":1})",
           R"({"deviceStatus":{"blocked":false,"cashDrawerOpened":false,"coverOpened":false,"currentDateTime":"<time>","fiscal":true,"fnPresent":true,"paperPresent":true,"shift":"closed"}})");

    // The opening is a fiscal document and takes number 2, but its sign is empty and it has no
    // receipt number. The text item given as a pre-item must appear on the paper together with the
    // report.
    expect(R"({"type":"openShift","password":1,"operator":{"name":"Иванова А.","vatin":"500100732259"},"address":"Москва","preItems":[{"type":"text","text":"Доброе утро","font":1}]})",
           R"({"fiscalParams":{"fiscalDocumentDateTime":"<time>","fiscalDocumentNumber":2,"fiscalDocumentSign":"","fnNumber":"9999078900012345","fnsUrl":"www.nalog.gov.ru","registrationNumber":"0000000001012345","shiftNumber":1}})");
    auto lines = paper();
    EXPECT_TRUE(printed(lines, "Доброе утро"));
    EXPECT_TRUE(printed(lines, "ОТЧЕТ ОБ ОТКРЫТИИ СМЕНЫ 1"));
    EXPECT_EQ(cell(17, 36), "1\n"); // the extended answer is on
    EXPECT_EQ(stateLines(state(), "session=").at(0), "open");

    expect(R"({"type":"cashIn","password":1,"cashSum":1000.5})", R"({"counters":{"cashSum":1000.5}})");
    // 0.29 is 29 kopecks: sums round half-up, never truncate.
    expect(R"({"type":"cashOut","password":1,"cashSum":0.29})", R"({"counters":{"cashSum":1000.21}})");
    // Only 1000.21 is left in the drawer, so the register refuses to pay out 5000. The refusal
    // arrives as a failed answer with the register's code, and the shift goes on.
    expect(R"({"type":"cashOut","password":1,"cashSum":5000})", R"({"code":70,"message":"CashOutcome failed","status":"failed"})");

    // A sale with its tags and blocks, two items, two payments and the 20 % rate: total 301.00 for a subtotal of 301.50.
    expect(R"({"type":"sell","password":1,"taxationType":"osn","paymentsPlace":"Кухня","operator":{"name":"Иванова А.","vatin":"500100732259"},
               "clientInfo":{"name":"Петров"},"companyInfo":{"email":"kkt@example.invalid"},"agentInfo":{"payingAgent":{"phones":["+79990000001"]}},
               "supplierInfo":{"phones":["+79990000002"],"name":"Поставщик"},"operationInfo":{"id":"1","data":"x","dateTime":"2024.03.15 10:20:30"},
               "industryInfo":{"fois":"001","date":"15.03.2024","number":"7","industryAttribute":"mode=horeca"},
               "paymentsAddInfo":{"sum":"100","paymentMethod":"1"},"timeZone":"3",
               "preItems":[{"type":"text","text":"Заказ 12","font":1}],
               "items":[{"type":"position","name":"Борщ","price":150.5,"quantity":1.5,"amount":225.75,"paymentObject":"commodity","paymentMethod":"fullPayment","tax":{"type":"vat20","sum":37.63},"department":1,"measurementUnit":"piece"},
                        {"type":"position","name":"Хлеб","price":75.75,"quantity":1,"paymentObject":"commodity","paymentMethod":"fullPayment","tax":{"type":"vat20"}}],
               "payments":[{"type":"cash","sum":200},{"type":"electronically","sum":101}],"taxes":[{"type":"vat20","sum":50.17}],"total":301,
               "postItems":[{"type":"text","text":"Спасибо!","font":1,"alignment":"center"}]})",
           R"({"fiscalParams":{"fiscalDocumentDateTime":"<time>","fiscalDocumentNumber":3,"fiscalDocumentSign":"3696627870","fiscalReceiptNumber":1,"fnNumber":"9999078900012345","fnsUrl":"www.nalog.gov.ru","registrationNumber":"0000000001012345","shiftNumber":1,"total":301.0}})");
    // The register received kopecks: 200 and 101 became 20000 and 10100, and the tax of 50.17
    // became 5017. The items add up to 225.75 + 75.75 = 301.50, but the total of 301 from the task
    // is used and no change is left. "osn" arrives as tax system 1; receipts below without a
    // taxation type show 0.
    EXPECT_EQ(lastEvent(), "receipt 3 total 30100 change 0 tax-system 1 payments 20000 10100 0 0 0 0 0 0 0 0 0 0 0 0 0 0 taxes 5017 0 0 0 0 0 0 0 0 0 tlvs 11");
    lines = paper();
    EXPECT_TRUE(printed(lines, "Заказ 12"));
    // The quantity is sent in millionths, so 1.5 appears as 1500000, and 1.5 times 150.50 is
    // 225.75.
    EXPECT_TRUE(printed(lines, "Борщ 1500000 x 150.50 = 225.75"));
    EXPECT_TRUE(printed(lines, "Спасибо!"));

    // Without the 20 % rate the register is switched to its 20 % VAT set first.
    expect(R"({"type":"buy","password":1,"items":[{"type":"position","name":"Мука","price":10,"quantity":2,"paymentObject":"commodity","paymentMethod":"fullPayment","tax":{"type":"vat10"}}],"payments":[{"type":"cash","sum":20}],"total":20})",
           R"({"fiscalParams":{"fiscalDocumentDateTime":"<time>","fiscalDocumentNumber":4,"fiscalDocumentSign":"3819127463","fiscalReceiptNumber":2,"fnNumber":"9999078900012345","fnsUrl":"www.nalog.gov.ru","registrationNumber":"0000000001012345","shiftNumber":1,"total":20.0}})");
    // The buy task names only vat10, and this cell shows that the switch was made all the same.
    EXPECT_EQ(cell(17, 69), "1\n");
    expect(R"({"type":"sellReturn","password":1,"items":[{"type":"position","name":"Хлеб","price":75.75,"quantity":1,"paymentObject":"commodity","paymentMethod":"fullPayment","tax":{"type":"vat20"}}],"payments":[{"type":"cash","sum":75.75}],"taxes":[{"type":"vat120","sum":12.63}],"total":75.75})",
           R"({"fiscalParams":{"fiscalDocumentDateTime":"<time>","fiscalDocumentNumber":5,"fiscalDocumentSign":"4160566495","fiscalReceiptNumber":3,"fnNumber":"9999078900012345","fnsUrl":"www.nalog.gov.ru","registrationNumber":"0000000001012345","shiftNumber":1,"total":75.75}})");
    // The tax type chooses the slot: vat120 lands in the third place, whereas vat20 above filled
    // the first. The receipt carries no tags, so the event ends without a tag count.
    EXPECT_EQ(lastEvent(), "receipt 5 total 7575 change 0 tax-system 0 payments 7575 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 taxes 0 0 1263 0 0 0 0 0 0 0");
    // The task gives no total, and the answer shows this as -1.0; the amount paid is not put in
    // its place.
    expect(R"({"type":"buyReturn","password":1,"items":[{"type":"position","name":"Мука","price":10,"quantity":1,"paymentObject":"commodity","paymentMethod":"fullPayment"}],"payments":[{"type":"cash","sum":10}]})",
           R"({"fiscalParams":{"fiscalDocumentDateTime":"<time>","fiscalDocumentNumber":6,"fiscalDocumentSign":"3517362045","fiscalReceiptNumber":4,"fnNumber":"9999078900012345","fnsUrl":"www.nalog.gov.ru","registrationNumber":"0000000001012345","shiftNumber":1,"total":-1.0}})");

    // Corrections: the opening carries the correction flag; the correction tags go first.
    expect(R"({"type":"sellCorrection","password":1,"correctionType":"self","correctionBaseDate":"2024.03.15","correctionBaseNumber":"7",
               "items":[{"type":"position","name":"Чай","price":10,"quantity":1,"paymentObject":"commodity","paymentMethod":"fullPayment","tax":{"type":"vat20"}}],
               "payments":[{"type":"cash","sum":10}],"taxes":[{"type":"vat20","sum":1.67}],"total":10})",
           R"({"fiscalParams":{"fiscalDocumentDateTime":"<time>","fiscalDocumentNumber":7,"fiscalDocumentSign":"912817564","fiscalReceiptNumber":5,"fnNumber":"9999078900012345","fnsUrl":"www.nalog.gov.ru","registrationNumber":"0000000001012345","shiftNumber":1,"total":10.0}})");
    // The prefix tells a correction from a plain receipt. The tax of 1.67 arrives as 167 in the
    // first slot, and the tag count is 3.
    EXPECT_EQ(lastEvent(), "correction receipt 7 total 1000 change 0 tax-system 0 payments 1000 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 taxes 167 0 0 0 0 0 0 0 0 0 tlvs 3");
    // The order of the entries matters, since each one expects the document and receipt numbers
    // that follow the previous one.
    const std::pair<const char*, const char*> corrections[] = {
        {"buyCorrection", R"("fiscalDocumentNumber":8,"fiscalDocumentSign":"1520781966","fiscalReceiptNumber":6)"},
        {"sellReturnCorrection", R"("fiscalDocumentNumber":9,"fiscalDocumentSign":"917046415","fiscalReceiptNumber":7)"},
        {"buyReturnCorrection", R"("fiscalDocumentNumber":10,"fiscalDocumentSign":"1094628748","fiscalReceiptNumber":8)"}};
    // Only the type differs between these tasks, and only the numbers and the sign between the
    // answers, so both texts are assembled around those parts. The tasks leave out the base date
    // and number of the correction, and the register still accepts them.
    for (const auto& [type, numbers] : corrections) {
        expect(std::string(R"({"type":")") + type +
                   R"(","password":1,"correctionType":"instruction","items":[{"type":"position","name":"Чай","price":1,"quantity":1,"paymentObject":"commodity","paymentMethod":"fullPayment","tax":{"type":"vat20"}}],"payments":[{"type":"cash","sum":1}],"total":1})",
               std::string(R"({"fiscalParams":{"fiscalDocumentDateTime":"<time>",)") + numbers +
                   R"(,"fnNumber":"9999078900012345","fnsUrl":"www.nalog.gov.ru","registrationNumber":"0000000001012345","shiftNumber":1,"total":1.0}})");
        // rfind with position 0 tests for a prefix, so the event has to begin with these words.
        EXPECT_EQ(lastEvent().rfind("correction receipt", 0), 0u) << type;
    }

    // The X report has no fiscal parameters to return and answers "null", unlike the empty object
    // of continuePrint. It takes no document number either, as the counters below show.
    expect(R"({"type":"reportX","password":1})", "null");
    EXPECT_TRUE(printed(paper(), "ОТЧЕТ БЕЗ ГАШЕНИЯ"));
    expect(R"({"type":"continuePrint","password":1})", "{}");
    // Ten documents and eight receipts: the cash movements, the refused payout and the X report
    // have not moved either counter.
    expect(R"({"type":"getFnStatus","password":1})",
           R"({"fnStatus":{"fiscalDocumentNumber":10,"fiscalReceiptNumber":8},"warnings":{"memoryOverflow":false,"needReplacement":false,"ofdTimeout":false,"resourceExhausted":false}})");

    // The eight receipts counted are the four plain ones and the four corrections; the opening and
    // closing reports are not among them.
    expect(R"({"type":"closeShift","password":1,"operator":{"name":"Иванова А."}})",
           R"({"fiscalParams":{"fiscalDocumentDateTime":"<time>","fiscalDocumentNumber":11,"fiscalDocumentSign":"","fnNumber":"9999078900012345","fnsUrl":"www.nalog.gov.ru","receiptsCount":8,"registrationNumber":"0000000001012345","shiftNumber":1}})");
    EXPECT_TRUE(printed(paper(), "ОТЧЕТ О ЗАКРЫТИИ СМЕНЫ 1"));
    expect(R"({"type":"getDeviceStatus","password":1})",
           R"({"deviceStatus":{"blocked":false,"cashDrawerOpened":false,"coverOpened":false,"currentDateTime":"<time>","fiscal":true,"fnPresent":true,"paperPresent":true,"shift":"closed"}})");
}

// Covers non-fiscal printing, pictures kept in the register and marking codes. The first two parts
// need no open shift; the shift is opened only before the sale at the end, which therefore gets
// document number 3.
TEST_P(JsonLifeCycle, DocumentsPicturesAndMarkingCodes)
{
    // One byte is one pixel, so 48 bytes at width 16 make a picture of three lines, matching the
    // ranges 1..3 and 201..203 below.
    const std::string pixels = base64(std::string(16 * 3, '\x01'));
    expect(R"({"type":"nonFiscal","password":1,"items":[
               {"type":"text","text":"Заказ на кухню: борщ, хлеб, чай с лимоном и ещё один длинный текст","font":1,"wrap":"word"},
               {"type":"text","text":""},
               {"type":"barcode","barcode":"4600000000008","barcodeType":"EAN13"},
               {"type":"barcode","barcode":"https://example.invalid/q","barcodeType":"QR","scale":2},
               {"type":"pixels","pixels":")" + pixels + R"(","width":16},
               {"type":"kitchenNote"}],"printFooter":"false"})",
           R"({"code":0,"message":"ok","status":"completed"})");
    auto lines = paper();
    // The long text breaks between words. The empty text becomes a feed of one line, and EAN13 is
    // sent as 12 digits without its check digit. The unknown item type leaves nothing on the paper
    // and does not fail the task. "printFooter" set to "false" gives finish 0.
    const std::vector<std::string> expected = {
        "Заказ на кухню: борщ, хлеб, чай с лимоном и ещё", "один длинный текст", "[feed 1]", "[barcode 460000000000]",
        "[2d barcode type 3 align 0: https://example.invalid/q]", "[graphics 1..3]", "[finish 0]"};
    EXPECT_EQ(lines, expected);

    // The picture has to be loaded before the next task can print it.
    expect(R"({"type":"loadImage","pixels":")" + pixels + R"(","width":16,"line":0})", R"({"code":0,"message":"ok","status":"completed"})");
    expect(R"({"type":"nonFiscal","password":1,"items":[{"type":"pictureFromMemory","firstLine":1,"lastLine":3}]})",
           R"({"code":0,"message":"ok","status":"completed"})");
    EXPECT_EQ(paper(), (std::vector<std::string>{"[graphics 201..203]", "[finish 1]"}));
    // Two barcode types that fail the whole document. The message is the same for both, so the
    // code is what tells them apart.
    expect(R"({"type":"nonFiscal","password":1,"items":[{"type":"barcode","barcode":"1","barcodeType":"PDF417"}]})",
           R"({"code":32773,"message":"failed to print items","status":"failed"})");
    expect(R"({"type":"nonFiscal","password":1,"items":[{"type":"barcode","barcode":"1","barcodeType":"CODE128"}]})",
           R"({"code":-12,"message":"failed to print items","status":"failed"})");

    // The answer expected for a checked code. It is shared by the list check, the single checks
    // and the sale, since all of them return the same object.
    const std::string checked =
        R"({"driverError":{"code":0},"offlineValidation":{"fmCheck":true,"fmCheckErrorReason":"checked","fmCheckResult":true},"onlineValidation":{"imcType":"imcVerifyCode4","itemInfoCheckResult":{"ecrStandAloneFlag":false,"imcCheckFlag":true,"imcCheckResult":true,"imcEstimatedStatusCorrect":false,"imcStatusInfo":true}}})";
    // Has to be set before the first check; the later checks in this test rely on the same
    // setting.
    emulator->control->send("set mark-answer 1 0 5 2 0 7");
    // The second entry has no code to check. It gets an error object of its own at its place in
    // the list and does not spoil the result of the first.
    expect(R"({"type":"validateMarks","password":1,"params":[{"imc":"{MARK}","imcModeProcessing":0,"itemEstimatedStatus":"itemPieceSold","itemQuantity":1,"itemUnits":"piece"},{"imcModeProcessing":0}]})",
           "[" + checked + R"(,{"driverError":{"code":32769}}])");
    const auto events = stateLines(state(), "event=");
    // Also protects the index below, which would wrap around on an empty list.
    ASSERT_GE(events.size(), 2u);
    // After the list check the newest event is an acceptance, so the checked code does not stay
    // pending.
    EXPECT_EQ(events[events.size() - 1].rfind("accepted", 0), 0u);

    // Checked without the marking server: the setting is 0 during the check and back afterwards.
    expect(R"({"type":"beginMarkingCodeValidation","password":1,"params":{"imc":"{MARK}","imcModeProcessing":0,"itemEstimatedStatus":"itemPieceSold","notSendToServer":"true"}})",
           checked);
    EXPECT_EQ(cell(19, 8), "1\n");
    // Declining and accepting return this same object. Its flags are false even after a check that
    // succeeded, so the result has to be taken from the check itself.
    const std::string fixed =
        R"({"itemInfoCheckResult":{"ecrStandAloneFlag":false,"imcCheckFlag":false,"imcCheckResult":false,"imcEstimatedStatusCorrect":false,"imcStatusInfo":false}})";
    expect(R"({"type":"declineMarkingCode","password":1})", fixed);
    // The decline has ended the previous check, so a new one is needed before there is anything to
    // accept.
    expect(R"({"type":"beginMarkingCodeValidation","password":1,"params":{"imc":"{MARK}","imcModeProcessing":0,"itemEstimatedStatus":"itemPieceSold"}})",
           checked);
    expect(R"({"type":"acceptMarkingCode","password":1})", fixed);
    // The accept before this one used up the check. With nothing pending, a second accept fails
    // with code 2.
    expect(R"({"type":"acceptMarkingCode","password":1})", R"({"code":2,"message":"Marking code accept is failed","status":"failed"})");

    // A sale whose marked item is checked, accepted and bound in one task.
    expect(R"({"type":"openShift","password":1})",
           R"({"fiscalParams":{"fiscalDocumentDateTime":"<time>","fiscalDocumentNumber":2,"fiscalDocumentSign":"","fnNumber":"9999078900012345","fnsUrl":"www.nalog.gov.ru","registrationNumber":"0000000001012345","shiftNumber":1}})");
    // Two items are sold but "validateMarks" holds one entry, because only the first item has
    // "imcParams". The check results are added beside the usual fiscal parameters in the same
    // answer.
    expect(R"({"type":"sell","password":1,"validateMarkingCodes":"true","items":[
               {"type":"position","name":"Сыр","price":5,"quantity":1,"paymentObject":"commodityWithMarking","paymentMethod":"fullPayment","tax":{"type":"vat20"},
                "imcParams":{"imc":"{MARK}","imcModeProcessing":0,"itemEstimatedStatus":"itemPieceSold"}},
               {"type":"position","name":"Хлеб","price":1,"quantity":1,"paymentObject":"commodity","paymentMethod":"fullPayment","tax":{"type":"vat20"}}],
               "payments":[{"type":"cash","sum":6}],"total":6})",
           R"({"fiscalParams":{"fiscalDocumentDateTime":"<time>","fiscalDocumentNumber":3,"fiscalDocumentSign":"311054083","fiscalReceiptNumber":1,"fnNumber":"9999078900012345","fnsUrl":"www.nalog.gov.ru","registrationNumber":"0000000001012345","shiftNumber":1,"total":6.0},"validateMarks":[)" +
               checked + "]}");
    EXPECT_NE(std::find_if(state().begin(), state().end(), [](const std::string& l) { return l.find("event=bound") == 0; }),
              state().end());
}

// The register's settings are changed first, through the control connection, so that the answers
// below show values other than the defaults.
TEST_P(JsonLifeCycle, DeviceAndFiscalStorageQueries)
{
    emulator->control->send("set table 18 1 6 34"); // conditions of use: machine installation and internet
    // 10 is 8 + 2, two flags, and exactly two warnings turn true below: "ofdTimeout" and
    // "resourceExhausted". Both getFnStatus and getFnInfo have to show them.
    emulator->control->send("set warning-flags 10");
    expect(R"({"type":"getFnStatus","password":1})",
           R"({"fnStatus":{"fiscalDocumentNumber":1,"fiscalReceiptNumber":0},"warnings":{"memoryOverflow":false,"needReplacement":false,"ofdTimeout":true,"resourceExhausted":true}})");
    // The complete answer, for comparison with the next task, where "configurationVersion",
    // "firmwareVersion" and nothing else disappear.
    expect(R"({"type":"getDeviceInfo","password":1})",
           R"({"deviceInfo":{"configurationVersion":12345,"ffdVersion":"1.2","firmwareVersion":"A.4","fnFfdVersion":"1.2","model":0,"modelName":"ЭМУЛЯТОР-Ф","receiptLineLengthPix":512,"serial":"1234567890123"}})");
    // Password 0 is a password: the register refuses it for the status (0x4F), whose keys are left out.
    expect(R"({"type":"getDeviceInfo","password":0})",
           R"({"deviceInfo":{"ffdVersion":"1.2","fnFfdVersion":"1.2","model":0,"modelName":"ЭМУЛЯТОР-Ф","receiptLineLengthPix":512,"serial":"1234567890123"}})");
    // Each of the three error groups is present even when its code is 0, with the text for no
    // error. With no unsent documents, the date of the first one is an empty text.
    expect(R"({"type":"ofdExchangeStatus","password":1})",
           R"({"errors":{"fn":{"code":0,"description":"Нет ошибок"},"network":{"code":0,"description":"Нет ошибок"},"ofd":{"code":0,"description":"Нет ошибок"}},"logs":["Канал связи: ETHERNET"],"status":{"notSentCount":0,"notSentFirstDocDateTime":"","notSentFirstDocNumber":0}})");
    // Texts keep their padding here: the registration number is filled with blanks to 20
    // characters and the tax numbers to 12, whereas receipt answers give the registration number
    // without blanks. Of the usage flags, only the two set through table 18 are true.
    expect(R"({"type":"getRegistrationInfo","password":1})",
           R"({"device":{"autoMode":false,"bso":false,"catering":false,"defaultTaxationType":"osn","encryption":false,"excise":false,"ffdVersion":"1.2","fnsUrl":"www.nalog.gov.ru","gambling":false,"insurance":false,"internet":true,"lottery":false,"machineInstallation":true,"machineNumber":"","marking":false,"ofdChannel":"ETHERNET","offlineMode":false,"pawnShop":false,"paymentsPlace":"Кухня","registrationNumber":"0000000001012345    ","service":false,"vending":false,"wholesale":false},"ism":{"host":"127.0.0.1","port":0},"ofd":{"dns":"127.0.0.1","host":"127.0.0.1","name":"ОФД-ЭМУЛЯТОР","port":0,"vatin":"7704358518  "},"organization":{"agents":[],"email":"kkt@example.invalid","name":"ООО Велмора","paymentsAddress":"г. Москва, ул. Тестовая, д. 1","taxationTypes":["osn"],"vatin":"7700000000  "}})");
    // The keys stand at the top level without an enclosing object, and the warnings include
    // "criticalError", which getFnStatus does not return.
    expect(R"({"type":"getFnInfo","password":1})",
           R"({"execution":"ФН-1.2 эмулятор","ffdVersion":"1.2","fnFfdVersion":"1.2","livePhase":"fiscalMode","numberOfRegistrations":1,"registrationsRemaining":11,"serial":"9999078900012345","validityDate":"<time>","version":"fn v 2.13 emu","warnings":{"criticalError":false,"memoryOverflow":false,"needReplacement":false,"ofdTimeout":true,"resourceExhausted":true}})");
}

// Format 1.05 (configure's "ffd_version" below 12): the measure goes as tag 1197
// and the code of the goods from "nomenclatureCode" or "markingCode" is bound
// to its item without a check; no buyer block is written.
TEST(JsonFormat105, BindsNomenclatureCodesToItems)
{
    // Stands outside the fixture, because it configures the driver itself with "ffd_version" 11,
    // and runs over v2 only.
    Emulator emulator("tcp");
    // The order is fixed: the format has to be configured before the sale, and the sale needs an
    // open shift. These two answers are not compared; a failure here shows up in the receipt check
    // below.
    runTask(R"({"type":"configure","uri":")" + emulator.uri("v2") + R"(","ffd_version":11})");
    runTask(R"({"type":"openShift","password":1})");
    // Three sources of a code: a GTIN with a serial becomes 01, the GTIN, 21 and the serial; an
    // empty GTIN leaves out the 01 part and gives "21XYZ"; a ready mark is decoded from Base64 and
    // bound unchanged.
    const std::string answer = withoutTimes(runTask(
        R"({"type":"sell","password":1,"clientInfo":{"name":"Петров"},"items":[
            {"type":"position","name":"Сыр","price":5,"quantity":1,"paymentObject":"commodity","paymentMethod":"fullPayment","measurementUnit":"шт",
             "nomenclatureCode":{"gtin":"04606203084425","serial":"ABC"}},
            {"type":"position","name":"Чай","price":1,"quantity":1,"paymentObject":"commodity","paymentMethod":"fullPayment",
             "nomenclatureCode":{"gtin":"","serial":"XYZ"}},
            {"type":"position","name":"Вода","price":1,"quantity":1,"paymentObject":"commodity","paymentMethod":"fullPayment",
             "markingCode":{"type":"any","mark":")" + base64("0104606203084425215abc") + R"("}}],
            "payments":[{"type":"cash","sum":7}],"total":7})"));
    EXPECT_NE(answer.find(R"("fiscalReceiptNumber":1)"), std::string::npos) << answer;
    // Collects the bindings in the order they happened, so the comparison also proves that the
    // codes follow the order of the items.
    std::vector<std::string> bound;
    for (const auto& event : stateLines(emulator.control->send("state"), "event="))
        if (event.rfind("bound ", 0) == 0)
            bound.push_back(event);
    // Below format 1.2 the codes are bound to their items without a check.
    EXPECT_EQ(bound, (std::vector<std::string>{"bound 010460620308442521ABC unchecked", "bound 21XYZ unchecked",
                                               "bound 0104606203084425215abc unchecked"}));
    // The measure of the first item went to it as tag 1197 (length 2, "шт" as the register keeps it).
    std::vector<std::string> itemTags;
    // Takes the item tag commands from the register's command log and keeps the part from "args="
    // on, so that the rest of the line does not enter the comparison.
    for (const auto& command : emulator.control->send("commands"))
        if (command.find(" FF4D ") != std::string::npos)
            itemTags.push_back(command.substr(command.find("args=")));
    // Numbers are sent low byte first, so AD04 is 0x04AD, which is 1197, and 0200 is the length 2.
    // There is a single command because only the first item gives a measurement unit.
    EXPECT_EQ(itemTags, (std::vector<std::string>{"args=AD040200E8E2 answer=FF4D00"}));
    const auto events = stateLines(emulator.control->send("state"), "event=");
    EXPECT_EQ(events.back().find("tlvs"), std::string::npos); // no receipt tag: no buyer block below 1.2
}

// Runs every fixture test over both framings. The generator uses the parameter as the suffix of
// the test name, so a failure report shows which framing it belongs to.
INSTANTIATE_TEST_SUITE_P(Framings, JsonLifeCycle, ::testing::Values("v1", "v2"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
