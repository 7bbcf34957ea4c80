// The built-in task scripts: every one loads and defines its entries, and the receipt, shift and
// cash flows make their driver calls in order with their parameters, on a recording stand-in
// for the driver (recording_host.js) inside the real engine.
#include <algorithm>

#include "task_script_fixture.h"

// Both tables end at an entry whose name is null, so a new script must stand before that entry to
// be tested. A task script has to define a function named execute. A library only has to export at
// least one key when it is required by its name.
TEST_F(TaskScripts, EveryBuiltInScriptLoads)
{
    int count = 0;
    for (const Rvk10::Scripts::BuiltinScript *s = Rvk10::Scripts::builtinTaskScripts; s->name; ++s, ++count) {
        SCOPED_TRACE(s->name);
        // The appended line is evaluated together with the script text, so it sees an execute
        // declared there. The result arrives as text, hence the comparison with the word function.
        ASSERT_EQ(exec(wide(s->text) + L"\nreturn typeof execute"), 0) << utf8(handle.description());
        EXPECT_EQ(scriptResult(), L"function");
    }
    // An early null name would end the loop above without a failure, so this floor catches a table
    // that was cut short.
    EXPECT_GE(count, 20);
    for (const Rvk10::Scripts::BuiltinScript *s = Rvk10::Scripts::builtinLibraryScripts; s->name; ++s) {
        SCOPED_TRACE(s->name);
        ASSERT_EQ(exec(L"return Object.keys(require('" + wide(s->name) + L"')).length > 0"), 0)
            << utf8(handle.description());
        EXPECT_EQ(scriptResult(), L"true");
    }
}

TEST_F(TaskScripts, ASaleRegistersItsPositionsAndPaysCashLast)
{
    // The data is chosen for its edges. The amounts 100.004 and 50.5 add up to 150.504, while the
    // total expected below is 150.5, the same as the payments 100.5 + 50. The cash payment is
    // listed first so that the reordering shows, and the tea gives a tax type alone where the cake
    // also gives a tax sum.
    const Json::Value root = record("rvk10_base_receipt", "executeReceipt", R"({
        "type": "sell", "taxationType": "osn", "operator": {"name": "Кассир"},
        "items": [
            {"type": "position", "name": "Чай", "price": 50, "quantity": 2, "amount": 100.004,
             "tax": {"type": "vat20"}, "paymentMethod": "fullPayment", "paymentObject": "commodity"},
            {"type": "position", "name": "Торт", "price": 50.5, "quantity": 1, "amount": 50.5,
             "tax": {"type": "vat10", "sum": 4.59}, "nomenclatureCode": "AQI=",
             "productCodes": {"ean13": "4600000000008"}},
            {"type": "text", "text": "Спасибо"}],
        "payments": [{"type": "cash", "sum": 100.5}, {"type": "electronically", "sum": 50}]})",
                                     "{}", FISCAL_OUTPUTS);
    const std::vector<std::string> names = callNames(root);
    // The size estimate reads the payments address and place, then the receipt reads the format
    // once for all its positions.
    const std::vector<std::string> expected = {"fnQueryData", "fnQueryData", "cancelReceipt", "fnQueryData",
                                               "operatorLogin", "openReceipt", "registration", "registration",
                                               "printText", "receiptTotal", "payment", "payment", "closeReceipt"};
    // The length is asserted first because the range taken below would otherwise run past the end
    // of the names. Only this leading part is compared, so calls that follow closeReceipt do not
    // fail the test.
    ASSERT_GE(names.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + expected.size()), expected);
    EXPECT_TRUE(hasParam(paramsOf(root, "operatorLogin"), 1021, "Кассир"));
    const Json::Value opening = paramsOf(root, "openReceipt");
    EXPECT_TRUE(hasParam(opening, LIBRVK_PARAM_RECEIPT_TYPE, LIBRVK_RT_SELL));
    EXPECT_TRUE(hasParam(opening, 1055, LIBRVK_TT_OSN));
    const Json::Value tea = paramsOf(root, "registration", 0);
    // The tea names vat20 without a sum, so the register is told to use the tax type only. The
    // cake brings its own sum, and 4.59 is expected in LIBRVK_PARAM_TAX_SUM.
    EXPECT_TRUE(hasParam(tea, LIBRVK_PARAM_TAX_TYPE, LIBRVK_TAX_VAT20));
    EXPECT_TRUE(hasParam(tea, LIBRVK_PARAM_USE_ONLY_TAX_TYPE, true));
    // The words of the task arrive as numbers in the tags: fullPayment as 4 in 1214 and commodity
    // as 1 in 1212.
    EXPECT_TRUE(hasParam(tea, 1214, 4));
    EXPECT_TRUE(hasParam(tea, 1212, 1));
    // The product code travels beside the nomenclature code.
    const Json::Value cake = paramsOf(root, "registration", 1);
    // JsonCpp finds two values equal only if their types match too, so the expected array is built
    // from plain integers, as the parser produces them for small numbers.
    Json::Value nomenclature(Json::arrayValue);
    nomenclature.append(1);
    nomenclature.append(2);
    EXPECT_TRUE(hasParam(cake, 1162, nomenclature));
    EXPECT_TRUE(hasParam(cake, 1302, "4600000000008"));
    EXPECT_TRUE(hasParam(cake, LIBRVK_PARAM_TAX_SUM, 4.59));
    EXPECT_TRUE(hasParam(paramsOf(root, "printText"), LIBRVK_PARAM_DEFER, 10)) << "text after the last position";
    EXPECT_TRUE(hasParam(paramsOf(root, "receiptTotal"), LIBRVK_PARAM_SUM, 150.5));
    // The task lists cash before the electronic payment, yet the electronic one must be the first
    // payment call and cash the last.
    EXPECT_TRUE(hasParam(paramsOf(root, "payment", 0), LIBRVK_PARAM_PAYMENT_TYPE, LIBRVK_PT_ELECTRONICALLY));
    EXPECT_TRUE(hasParam(paramsOf(root, "payment", 1), LIBRVK_PARAM_PAYMENT_TYPE, LIBRVK_PT_CASH));
    const Json::Value &answer = root["answer"];
    EXPECT_EQ(answer["error"].asInt(), 0);
    // These numbers are not in the task. They come from FISCAL_OUTPUTS, which shows that the
    // answer is built from what the register reports after the close.
    EXPECT_EQ(answer["result"]["fiscalParams"]["fiscalDocumentNumber"].asInt(), 12);
    EXPECT_EQ(answer["result"]["fiscalParams"]["shiftNumber"].asInt(), 3);
    EXPECT_EQ(answer["result"]["fiscalParams"]["fiscalReceiptNumber"].asInt(), 4);
    EXPECT_DOUBLE_EQ(answer["result"]["fiscalParams"]["total"].asDouble(), 150.5);
    EXPECT_FALSE(answer["result"]["warnings"].isMember("closedAfterFailure")) << "a close the register confirmed";
    EXPECT_TRUE(answer["events"].isMember("shiftAutoOpened"));
}

// A receipt of one position of 10.00, paid in cash.
static const std::string tenInCash = R"({"type": "sell", "items": [
    {"type": "position", "price": 10, "quantity": 1, "amount": 10}], "payments": [{"type": "cash", "sum": 10}]})";

// Checks both the error and how far the run got. Once a receipt may be open, a failure must end
// with cancelReceipt and then enableAutoCliche. A failure before the opening must stop at the call
// that failed.
TEST_F(TaskScripts, AReceiptThatCannotCompleteIsCancelled)
{
    // The outputs member has a default, so a case that leaves it out runs with FISCAL_OUTPUTS. The
    // case of a refused close with an open document passes empty outputs on purpose: with
    // FISCAL_OUTPUTS, which report a closed document, the same error 44 would be answered as
    // success. Error 73 stays an error even with those outputs. In the last case the first two
    // fnQueryData calls succeed and the third, the read of the format, fails.
    const struct {
        const char *name;
        std::string task;
        std::string failing;
        int error;
        const char *lastCall;
        std::string outputs = FISCAL_OUTPUTS;
    } cases[] = {
        {"registration refused", tenInCash, R"({"registration": 44})", 44, "enableAutoCliche"},
        {"payment refused", tenInCash, R"({"payment": 60})", 60, "enableAutoCliche"},
        {"not fully paid", R"({"type": "sell", "items": [{"type": "position", "price": 10, "quantity": 1,
            "amount": 10}], "payments": [{"type": "cash", "sum": 9.99}]})", "{}", LIBRVK_ERROR_NOT_FULLY_PAID,
         "enableAutoCliche"},
        {"closing refused, document open", tenInCash, R"({"closeReceipt": 44})", 44, "enableAutoCliche", "{}"},
        {"closing in a closed shift", tenInCash, R"({"closeReceipt": 73})", 73, "enableAutoCliche"},
        {"open receipt left by another task cannot be cancelled", tenInCash, R"({"cancelReceipt": 44})", 44,
         "cancelReceipt"},
        {"format version unreadable", tenInCash, R"({"fnQueryData": {"error": 44, "after": 2}})", 44, "fnQueryData"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Json::Value root = record("rvk10_base_receipt", "executeReceipt", c.task, c.failing, c.outputs);
        EXPECT_EQ(root["answer"]["error"].asInt(), c.error);
        const std::vector<std::string> names = callNames(root);
        // An empty list has no last element, so this must stop the test before back() is called.
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(names.back(), c.lastCall);
        // The two cases with another last call fail before openReceipt, so there is no receipt of
        // their own to cancel.
        if (std::string(c.lastCall) == "enableAutoCliche") {
            EXPECT_EQ(names[names.size() - 2], "cancelReceipt");
        }
    }
}

TEST_F(TaskScripts, AReceiptFoundClosedAfterItsCloseFailedSaysSo)
{
    // The register holds no document open and its last one is taken for the receipt: on a
    // register that other hosts use it may be another host's, so the answer says how it was found.
    const struct {
        const char *name;
        // A JSON object from the name of a call to the error it gives; an empty object lets the
        // calls succeed.
        std::string failing;
        // A raw JSON member that record() splices into the parameters of the host; an empty string
        // adds nothing. The second case uses it while failing stays empty, so there closeReceipt
        // itself succeeds and only its outputs tell of the earlier failure.
        std::string more;
        bool afterFailure;
    } cases[] = {
        {"the close failed, the question finds the document closed", R"({"closeReceipt": 44})", "", true},
        {"the close found the document closed itself after its failure", "{}",
         R"("answered": {"closeReceipt": [)" + std::to_string(LIBRVK_PARAM_DOCUMENT_CLOSED) + "]}", true},
        {"the register confirmed the close", "{}", "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Json::Value root =
            record("rvk10_base_receipt", "executeReceipt", tenInCash, c.failing, FISCAL_OUTPUTS, std::string(), c.more);
        const Json::Value &answer = root["answer"];
        EXPECT_EQ(answer["error"].asInt(), 0);
        // The document beside the warning, as before: callers that do not know it still find it.
        EXPECT_EQ(answer["result"]["fiscalParams"]["fiscalDocumentNumber"].asInt(), 12);
        EXPECT_EQ(answer["result"]["warnings"]["closedAfterFailure"].asBool(), c.afterFailure);
        // A missing key also reads as false through asBool, so membership is checked separately:
        // after a confirmed close the key must be absent rather than present and false.
        EXPECT_EQ(answer["result"]["warnings"].isMember("closedAfterFailure"), c.afterFailure);
    }
    // A register that cannot name the document afterwards still says it.
    const Json::Value unnamed = record("rvk10_base_receipt", "executeReceipt", tenInCash,
                                       R"({"closeReceipt": 44, "fnQueryData": {"error": 11, "after": 3}})",
                                       "{" + output(LIBRVK_PARAM_FISCAL, "true") + ", " +
                                           output(LIBRVK_PARAM_DOCUMENT_CLOSED, "true") + "}");
    // The first three fnQueryData calls succeed, which covers the reads before the opening, and
    // later ones fail with 11. The outputs still report the document closed, so the receipt counts
    // as registered: error 0 and the warning, but no fiscalParams.
    EXPECT_EQ(unnamed["answer"]["error"].asInt(), 0);
    EXPECT_FALSE(unnamed["answer"]["result"].isMember("fiscalParams"));
    EXPECT_TRUE(unnamed["answer"]["result"]["warnings"]["closedAfterFailure"].asBool());
}

// Here the close succeeds and only the later fnQueryData calls fail. The receipt is already
// registered, so that failure must not turn into an error, which could lead a caller to register
// the receipt again. The answer then has no result member at all.
TEST_F(TaskScripts, AReceiptRegisteredOnARegisterThatCannotNameItAnswersEmpty)
{
    const Json::Value root = record("rvk10_base_receipt", "executeReceipt",
                                    R"({"type": "sell", "items": [], "payments": []})",
                                    R"({"fnQueryData": {"error": 11, "after": 3}})",
                                    "{\"" + std::to_string(LIBRVK_PARAM_FISCAL) + "\": true}");
    EXPECT_EQ(root["answer"]["error"].asInt(), 0);
    EXPECT_FALSE(root["answer"].isMember("result"));
    const std::vector<std::string> names = callNames(root);
    // Error 0 alone would also fit a run that gave up early, so the close must be among the
    // recorded calls.
    EXPECT_NE(std::find(names.begin(), names.end(), "closeReceipt"), names.end());
}

TEST_F(TaskScripts, FiscalResultOfADocumentByNumber)
{
    // The last document is 12. Asking for 12 or for -1 answers that document, while 13 lies beyond
    // it and gives LIBRVK_ERROR_FN_NO_MORE_DATA. A missing number, or a recovery of 1 in place of
    // a boolean, is a parse error.
    const struct {
        const wchar_t *params;
        int error;
    } cases[] = {
        {L"{\"fiscalDocumentNumber\": 12, \"recovery\": true}", 0},
        {L"{\"fiscalDocumentNumber\": -1, \"recovery\": false}", 0},
        {L"{\"fiscalDocumentNumber\": 13, \"recovery\": false}", LIBRVK_ERROR_FN_NO_MORE_DATA},
        {L"{\"recovery\": false}", LIBRVK_ERROR_RECEIPT_PARSE_ERROR},
        {L"{\"fiscalDocumentNumber\": 1, \"recovery\": 1}", LIBRVK_ERROR_RECEIPT_PARSE_ERROR},
    };
    const std::wstring host = recordingHost();
    const std::wstring script = wide(Rvk10::Scripts::getInternalExecScript("getFiscalDocumentResult"));
    // With an empty text the wrapper below would run an empty function, and the failures would
    // point at the answers instead of the missing script.
    ASSERT_FALSE(script.empty());
    for (const auto &c : cases) {
        SCOPED_TRACE(utf8(c.params));
        // The host is installed, then the script runs as the module entry "run" would.
        std::wstring params(c.params);
        // Position 1 is just behind the opening brace. The inserted text ends with a comma, so the
        // parameters of a case must hold at least one member of their own.
        params.insert(1, L"\"outputs\": " + wide(FISCAL_OUTPUTS) + L", \"module\": \"\", ");
        // The host text is kept up to its own answer variable, which is replaced by the result of
        // the script. Wrapping the script in a function gives its top-level return a place to go,
        // and the trip through JSON reduces the answer to plain data.
        const std::wstring code = host.substr(0, host.find(L"var answer")) + L"var answer = (function () {" + script +
                                  L"})();\nreturn JSON.parse(JSON.stringify(answer));";
        ASSERT_EQ(exec(code, params), 0) << utf8(handle.description());
        Json::Value answer;
        ASSERT_TRUE(Rvk10::Utils::JsonUtils::parse(utf8(scriptResult()), answer));
        EXPECT_EQ(answer["error"].asInt(), c.error);
        if (c.error == 0) {
            EXPECT_EQ(answer["result"]["fiscalParams"]["fiscalDocumentNumber"].asInt(), 12);
        }
    }
    // The engine must still run a plain script after the failed cases above.
    EXPECT_EQ(exec(L"return 1"), 0);
}

TEST_F(TaskScripts, AReceiptWithoutItemsTotalsZero)
{
    const Json::Value root = record("rvk10_base_receipt", "executeReceipt",
                                    R"({"type": "buy", "items": [], "payments": []})", "{}", FISCAL_OUTPUTS);
    EXPECT_EQ(root["answer"]["error"].asInt(), 0);
    // The total is sent even when there is nothing to add up. If receiptTotal were not called,
    // paramsOf() would give a null value and the check would fail.
    EXPECT_TRUE(hasParam(paramsOf(root, "receiptTotal"), LIBRVK_PARAM_SUM, 0));
    EXPECT_TRUE(hasParam(paramsOf(root, "openReceipt"), LIBRVK_PARAM_RECEIPT_TYPE, LIBRVK_RT_BUY));
}

// The count has to be read before the report, since the report is what closes the shift.
TEST_F(TaskScripts, ShiftClosingAnswersTheReceiptsCountReadBeforeIt)
{
    const Json::Value root = record("", "closeShift", R"({"type": "closeShift"})", "{}", FISCAL_OUTPUTS);
    const std::vector<std::string> names = callNames(root);
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
              (std::vector<std::string>{"cancelReceipt", "readModelFlags", "fnQueryData", "report"}));
    EXPECT_TRUE(hasParam(paramsOf(root, "report"), LIBRVK_PARAM_REPORT_TYPE, LIBRVK_RT_CLOSE_SHIFT));
    EXPECT_EQ(root["answer"]["error"].asInt(), 0);
    // The 4 is the receipt number from FISCAL_OUTPUTS. The value alone does not tell when it was
    // read; the call order checked above does.
    EXPECT_EQ(root["answer"]["result"]["fiscalParams"]["receiptsCount"].asInt(), 4);
    // A refused report passes its error on, and the run ends with enableAutoCliche as a failed
    // receipt does.
    const Json::Value closed = record("", "closeShift", R"({"type": "closeShift"})", R"({"report": 73})", FISCAL_OUTPUTS);
    EXPECT_EQ(closed["answer"]["error"].asInt(), LIBRVK_ERROR_DENIED_IN_CLOSED_SHIFT);
    EXPECT_EQ(callNames(closed).back(), "enableAutoCliche");
}

TEST_F(TaskScripts, CashOperationsAnswerTheDrawerSum)
{
    for (const char *type : {"cashIn", "cashOut"}) {
        SCOPED_TRACE(type);
        const Json::Value root = record("", type, R"({"cashSum": 12.5, "electronically": true})", "{}", FISCAL_OUTPUTS);
        const std::vector<std::string> names = callNames(root);
        // The whole list is compared, so a successful operation makes exactly these three calls.
        // Unlike the refused one below, it has no enableAutoCliche at its end.
        EXPECT_EQ(names, (std::vector<std::string>{"cancelReceipt", std::string(type) == "cashIn" ? "cashIncome" : "cashOutcome",
                                                   "queryData"}));
        EXPECT_TRUE(hasParam(root["calls"][1]["params"], LIBRVK_PARAM_SUM, 12.5));
        EXPECT_TRUE(hasParam(root["calls"][1]["params"], LIBRVK_PARAM_DOCUMENT_ELECTRONICALLY, true));
        EXPECT_EQ(root["answer"]["error"].asInt(), 0);
        // The operation moves 12.5 and the register reports 112.5. The two differ so that an
        // answer repeating the sum of the task would fail.
        EXPECT_DOUBLE_EQ(root["answer"]["result"]["counters"]["cashSum"].asDouble(), 112.5);
        EXPECT_EQ(root["answer"]["events"]["shiftAutoOpened"].asBool(), true);
    }
    const Json::Value refused = record("", "cashOut", R"({"cashSum": 1})", R"({"cashOutcome": 80})", FISCAL_OUTPUTS);
    EXPECT_EQ(refused["answer"]["error"].asInt(), 80);
    EXPECT_EQ(callNames(refused).back(), "enableAutoCliche");
}

TEST_F(TaskScripts, NonFiscalDocumentsPrintTheirElementsOrCancel)
{
    // Three items give three printing calls, but not one each: the bare position prints nothing,
    // and the barcode takes two, its overlay text first and then the barcode itself.
    const std::string ticket = R"({"type": "nonFiscal", "printFooter": false, "items": [
        {"type": "text", "text": "Стол 12", "alignment": "center"}, {"type": "position"},
        {"type": "barcode", "barcode": "12", "barcodeType": "CODE128", "overlay": [{"type": "text", "text": "№12"}]}]})";
    // The calls member is the complete expected list. A document that was begun and then fails,
    // even at its end, is followed by cancelReceipt; one that never began is not. The
    // cancelReceipt at the head of each list comes before the document and is not part of that
    // cleanup.
    const struct {
        const char *name;
        std::string failing;
        int error;
        std::vector<std::string> calls;
    } cases[] = {
        {"printed", "{}", 0,
         {"cancelReceipt", "enableAutoCliche", "beginNonfiscalDocument", "printText", "printText", "printBarcode",
          "endNonfiscalDocument"}},
        {"a line refused", R"({"printBarcode": 44})", 44,
         {"cancelReceipt", "enableAutoCliche", "beginNonfiscalDocument", "printText", "printText", "printBarcode",
          "cancelReceipt"}},
        {"not begun", R"({"beginNonfiscalDocument": 44})", 44,
         {"cancelReceipt", "enableAutoCliche", "beginNonfiscalDocument"}},
        {"not ended", R"({"endNonfiscalDocument": 44})", 44,
         {"cancelReceipt", "enableAutoCliche", "beginNonfiscalDocument", "printText", "printText", "printBarcode",
          "endNonfiscalDocument", "cancelReceipt"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Json::Value root = record("", "nonFiscal", ticket, c.failing, FISCAL_OUTPUTS);
        EXPECT_EQ(root["answer"]["error"].asInt(), c.error);
        EXPECT_EQ(callNames(root), c.calls);
    }
    const Json::Value root = record("", "nonFiscal", ticket, "{}", FISCAL_OUTPUTS);
    EXPECT_TRUE(hasParam(paramsOf(root, "printText", 0), LIBRVK_PARAM_ALIGNMENT, LIBRVK_ALIGNMENT_CENTER));
    // The second printText is the overlay of the barcode, and the defer value is what sets it
    // apart from an ordinary line.
    EXPECT_TRUE(hasParam(paramsOf(root, "printText", 1), LIBRVK_PARAM_DEFER, LIBRVK_DEFER_OVERLAY));
    EXPECT_TRUE(hasParam(paramsOf(root, "printBarcode"), LIBRVK_PARAM_BARCODE_TYPE, LIBRVK_BT_CODE_128));
    EXPECT_TRUE(hasParam(paramsOf(root, "endNonfiscalDocument"), LIBRVK_PARAM_PRINT_FOOTER, false));
}

TEST_F(TaskScripts, QueriesAnswerTheirKeysOrTheFirstFailure)
{
    // One set of outputs serves all the queries. The storage version 999 is deliberately unknown,
    // while the device version 120 has a name, 1.2.
    const std::string outputs = "{" + output(LIBRVK_PARAM_DOCUMENT_NUMBER, "12") + ", " +
                                output(LIBRVK_PARAM_RECEIPT_NUMBER, "4") + ", " +
                                output(LIBRVK_PARAM_FN_NEED_REPLACEMENT, "true") + ", " +
                                output(LIBRVK_PARAM_FN_STATE, std::to_string(LIBRVK_FNS_FISCAL_MODE)) + ", " +
                                output(LIBRVK_PARAM_DEVICE_FFD_VERSION, "120") + ", " +
                                output(LIBRVK_PARAM_FN_FFD_VERSION, "999") + ", " +
                                output(LIBRVK_PARAM_SHIFT_STATE, std::to_string(LIBRVK_SS_CLOSED)) + ", " +
                                output(LIBRVK_PARAM_DOCUMENTS_COUNT, "7") + ", " +
                                output(LIBRVK_PARAM_MCU_SN, "\"A1\"") + "}";
    // A null key marks a case that must fail, and its result is not looked at. An empty value
    // means that only the presence of the key is checked. The same fnQueryData error 11 fails
    // getFnStatus but not getShiftStatus, which fails only when queryData does.
    const struct {
        const char *type;
        std::string failing;
        int error;
        const char *key;
        std::string value;
    } cases[] = {
        {"getFnStatus", "{}", 0, "fnStatus",
         R"({"fiscalDocumentNumber":12,"fiscalReceiptNumber":4,"warnings":{"criticalError":false,"memoryOverflow":false,"needReplacement":true,"ofdTimeout":false,"resourceExhausted":false}})"},
        {"getFnStatus", R"({"fnQueryData": 11})", 11, nullptr, ""},
        {"getFnInfo", "{}", 0, "fnInfo", ""},
        {"getShiftStatus", "{}", 0, "shiftStatus", ""},
        {"getShiftStatus", R"({"fnQueryData": 11})", 0, "shiftStatus", ""},
        {"getShiftStatus", R"({"queryData": 44})", 44, nullptr, ""},
        {"getMcu", "{}", 0, "mcu", R"({"partId":"","partName":"","sn":"A1"})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.failing);
        const Json::Value root = record("", c.type, "{}", c.failing, outputs);
        const Json::Value &answer = root["answer"];
        EXPECT_EQ(answer["error"].asInt(), c.error);
        if (!c.key)
            continue;
        ASSERT_TRUE(answer["result"].isMember(c.key));
        if (!c.value.empty()) {
            // The writer ends its text with a line break, hence the one added here. JsonCpp keeps
            // members sorted by name, so the expected texts must list their keys in that order.
            EXPECT_EQ(Rvk10::Utils::JsonUtils::jsonToCStringFast(answer["result"][c.key]), c.value + "\n");
        }
    }
    // The member is copied into a value of its own. A reference would dangle, because the recorded
    // root is a temporary that dies at the end of this statement.
    const Json::Value info = record("", "getFnInfo", "{}", "{}", outputs)["answer"]["result"]["fnInfo"];
    EXPECT_EQ(info["livePhase"].asString(), "fiscalMode");
    EXPECT_EQ(info["ffdVersion"].asString(), "1.2");
    EXPECT_FALSE(info.isMember("fnFfdVersion")) << "an unknown version leaves its key out";
    const Json::Value shift = record("", "getShiftStatus", "{}", "{}", outputs)["answer"]["result"]["shiftStatus"];
    EXPECT_EQ(shift["state"].asString(), "closed");
    EXPECT_EQ(shift["documentsCount"].asInt(), 7);
    const Json::Value unknown = record("", "getShiftStatus", "{}", R"({"fnQueryData": 11})", outputs);
    // A count that could not be read is left out, so a caller can tell it from a count of zero.
    EXPECT_FALSE(unknown["answer"]["result"]["shiftStatus"].isMember("documentsCount"));
}

TEST_F(TaskScripts, TheFiscalResultOfAnOlderDocumentComesFromItsStoredTags)
{
    // Drops the closing brace of FISCAL_OUTPUTS and appends more members.
    // LIBRVK_PARAM_FN_DOCUMENT_TYPE then stands in the object twice, and the exchange case depends
    // on the later one winning.
    const auto outputs = [](int documentType, int tag, int value) {
        return FISCAL_OUTPUTS.substr(0, FISCAL_OUTPUTS.size() - 1) + ", " +
               output(LIBRVK_PARAM_FN_DOCUMENT_TYPE, std::to_string(documentType)) + ", " +
               output(LIBRVK_PARAM_TAG_NUMBER, std::to_string(tag)) + ", " + output(LIBRVK_PARAM_TAG_VALUE, std::to_string(value)) +
               ", " + output(LIBRVK_PARAM_DEVICE_FFD_VERSION, std::to_string(LIBRVK_FFD_1_2)) + "}";
    };
    // The first record is read and the second attempt gives error 30, which ends the reading
    // without failing the query. Each run therefore sees a single stored tag.
    const std::string oneRecord = R"({"readNextRecord": {"error": 30, "after": 1}})";
    const Json::Value receipt = record("rvk10_utils", "getFiscalDocumentResult", "5", oneRecord,
                                       outputs(LIBRVK_FN_DOC_RECEIPT, 1038, 7))["answer"]["result"]["fiscalParams"];
    // Document 5 is older than the last one, 12. The 7 comes from tag 1038; the shift number 3 in
    // FISCAL_OUTPUTS belongs to the last document and must not leak in.
    EXPECT_EQ(receipt["shiftNumber"].asInt(), 7);
    EXPECT_EQ(receipt["fiscalReceiptNumber"].asInt(), 0) << "the default of a tag the document lacks";

    // An exchange status: the unsent count from tag 1097 plus one, and the storage's counters.
    const Json::Value exchange = record("rvk10_utils", "getFiscalDocumentResult", "5", oneRecord,
                                        outputs(LIBRVK_FN_DOC_EXCHANGE_STATUS, 1097, 2))["answer"]["result"];
    EXPECT_EQ(exchange["status"]["notSentCount"].asInt(), 3);
    // getMemberNames() answers the names in sorted order, so the expected list is alphabetical.
    EXPECT_EQ(exchange["fiscalParams"]["fnTotals"].getMemberNames(),
              (std::vector<std::string>{"buy", "buyReturn", "sell", "sellReturn"}));
    EXPECT_TRUE(exchange["fiscalParams"]["fnQuantityCounters"].isMember("countAll"));
    EXPECT_TRUE(exchange["fiscalParams"]["fnUnsentDocsCounters"].isMember("countAll"));
    EXPECT_TRUE(exchange.isMember("errors"));

    // A busy storage is asked three times, with a pause after each refusal.
    const Json::Value busy = record("rvk10_utils", "getFiscalDocumentResult", "5",
                                    "{\"beginReadRecords\": " + std::to_string(LIBRVK_ERROR_FN_QUERY_INTERRUPTED) + "}",
                                    outputs(LIBRVK_FN_DOC_RECEIPT, 1038, 7));
    const std::vector<std::string> names = callNames(busy);
    EXPECT_EQ(std::count(names.begin(), names.end(), "beginReadRecords"), 3);
    // Three pauses for three attempts mean that the last refusal is followed by a pause as well.
    EXPECT_EQ(std::count(names.begin(), names.end(), "sleep"), 3);
    // After the last refusal no tag has been read, so the shift number is 0 and not the 7 offered
    // in the outputs.
    EXPECT_EQ(busy["answer"]["result"]["fiscalParams"]["shiftNumber"].asInt(), 0);
}
