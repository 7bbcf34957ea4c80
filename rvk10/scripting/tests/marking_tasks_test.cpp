// The marking-code tasks on the recording host: the single steps, the list checks with their
// per-code answers, and the receipts that validate their codes online first.
#include <algorithm>

#include "task_script_fixture.h"

namespace {

// A register whose checks are ready with the given online result, listing tags 2100 and 2101.
std::string marking(int online, bool ready = true)
{
    // The closing brace of the fixture's object is cut off, the marking outputs are appended as
    // further members and a new brace closes it, so the register still answers the fiscal outputs
    // too. The values are spliced in as raw JSON: strings bring their own quotes, and numbers and
    // booleans go bare.
    return FISCAL_OUTPUTS.substr(0, FISCAL_OUTPUTS.size() - 1) + ", " +
           output(LIBRVK_PARAM_MARKING_CODE_VALIDATION_READY, ready ? "true" : "false") + ", " +
           output(LIBRVK_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT, std::to_string(online)) + ", " +
           output(LIBRVK_PARAM_MARKING_CODE_VALIDATION_RESULT, "3") + ", " + output(LIBRVK_PARAM_TLV_LIST, "\"2100;2101\"") +
           ", " + output(2100, std::to_string(LIBRVK_MCT12_AUTO)) + ", " + output(2101, "\"BAR\"") + ", " +
           output(LIBRVK_PARAM_IS_REQUEST_SENT, "true") + "}";
}

// One entry of a task's params. The code AQID is base64 for the bytes 1, 2, 3, the form in which
// MarkingCodesAreSentAsBytesOrAsText expects it at the register.
const std::string CODE = R"({"imc": "AQID", "itemEstimatedStatus": "itemPieceSold", "imcModeProcessing": 0})";

// Builds a task whose params array holds the same code count times. The extra text lands after the
// array, beside params, so it must bring its own leading comma: list(1, R"(, "timeout": 0)") ends
// in "], "timeout": 0}".
std::string list(int count, const std::string &extra = "")
{
    std::string codes;
    // The separator goes before all entries but the first, so no trailing comma is left and a
    // count of 0 gives an empty array.
    for (int i = 0; i < count; ++i)
        codes += (i ? ", " : "") + CODE;
    return R"({"params": [)" + codes + "]" + extra + "}";
}

}

// Runs whole lists through validateMarks and compares the driver calls and the shape of the
// answers. Codes are handled one after another: a check is begun, polled and then accepted,
// declined or cancelled before the next one begins. A code that fails leaves its error in its own
// item and the remaining codes are still checked.
TEST_F(TaskScripts, ValidateMarksAnswersEveryCodeInItsOwnItem)
{
    const struct {
        const char *name;
        std::string task;
        // Driver failures by method name. With "after": 1 and "times": 1 the first call passes,
        // the second fails with 401 and the third passes again, so of three codes just the middle
        // one is lost. Its check is cancelled without a status poll.
        std::string failing;
        std::string outputs;
        // The expected driver calls in exact order. A time-out of 0 still allows one status poll
        // before the cancel. Without waiting, a second status call comes before the accept, and an
        // online result of 1 is kept, while a waiting task declines 7.
        std::vector<std::string> calls;
        // The key set shows how far a code got: a failed start leaves driverError alone, a
        // time-out adds offlineValidation, and a decline has onlineValidation but no
        // itemInfoCheckResult.
        std::vector<std::string> itemKeys;   // the keys of each item, joined by ","
    } cases[] = {
        {"all accepted", list(2), "{}", marking(15),
         {"beginMarkingCodeValidation", "getMarkingCodeValidationStatus", "acceptMarkingCode",
          "beginMarkingCodeValidation", "getMarkingCodeValidationStatus", "acceptMarkingCode"},
         {"driverError,itemInfoCheckResult,offlineValidation,onlineValidation,sentImcRequest",
          "driverError,itemInfoCheckResult,offlineValidation,onlineValidation,sentImcRequest"}},
        {"the second start fails", list(3), R"({"beginMarkingCodeValidation": {"error": 401, "after": 1, "times": 1}})",
         marking(15),
         {"beginMarkingCodeValidation", "getMarkingCodeValidationStatus", "acceptMarkingCode",
          "beginMarkingCodeValidation", "cancelMarkingCodeValidation",
          "beginMarkingCodeValidation", "getMarkingCodeValidationStatus", "acceptMarkingCode"},
         {"driverError,itemInfoCheckResult,offlineValidation,onlineValidation,sentImcRequest", "driverError",
          "driverError,itemInfoCheckResult,offlineValidation,onlineValidation,sentImcRequest"}},
        {"no answer within the time-out", list(2, R"(, "timeout": 0)"), "{}", marking(15, false),
         {"beginMarkingCodeValidation", "getMarkingCodeValidationStatus", "cancelMarkingCodeValidation",
          "beginMarkingCodeValidation", "getMarkingCodeValidationStatus", "cancelMarkingCodeValidation"},
         {"driverError,offlineValidation", "driverError,offlineValidation"}},
        {"not waiting: kept whatever the server said", list(1, R"(, "waitForResult": false)"), "{}", marking(1),
         {"beginMarkingCodeValidation", "getMarkingCodeValidationStatus", "getMarkingCodeValidationStatus",
          "acceptMarkingCode"},
         {"itemInfoCheckResult,offlineValidation,sentImcRequest"}},
        {"waiting: an incorrect status is declined", list(1), "{}", marking(7),
         {"beginMarkingCodeValidation", "getMarkingCodeValidationStatus", "declineMarkingCode"},
         {"driverError,offlineValidation,onlineValidation,sentImcRequest"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Json::Value root = record("", "validateMarks", c.task, c.failing, c.outputs);
        // The task itself succeeds in all these cases, even when codes fail, so a caller has to
        // look into the items to learn about a failure.
        EXPECT_EQ(root["answer"]["error"].asInt(), 0);
        EXPECT_EQ(callNames(root), c.calls);
        const Json::Value &answers = root["answer"]["result"];
        // Stops the test on a mismatch, because the loop below indexes itemKeys by the answer's
        // position.
        ASSERT_EQ(answers.size(), c.itemKeys.size());
        for (Json::ArrayIndex i = 0; i < answers.size(); ++i) {
            std::vector<std::string> keys = answers[i].getMemberNames();
            // Sorting makes the joined text comparable with the alphabetical lists in the table,
            // whatever order the members come in.
            std::sort(keys.begin(), keys.end());
            std::string joined;
            for (const std::string &key : keys)
                joined += (joined.empty() ? "" : ",") + key;
            EXPECT_EQ(joined, c.itemKeys[i]) << i;
        }
    }
    // The table compares key names alone; from here on the values behind them are checked, first
    // for a time-out and then for an accepted code.
    const Json::Value root = record("", "validateMarks", list(1, R"(, "timeout": 0)"), "{}", marking(15, false));
    const Json::Value &timedOut = root["answer"]["result"][0]["driverError"];
    EXPECT_EQ(timedOut["code"].asInt(), LIBRVK_ERROR_MARK_CHECK_TIMEOUT_EXPIRED);
    EXPECT_EQ(timedOut["error"].asString(), "responseTimeout");
    EXPECT_EQ(timedOut["description"].asString(), "Превышен таймаут ожидания ответа от сервера");
    // Kept as a value rather than a reference, so it does not depend on how long the recorded
    // answer lives.
    const Json::Value accepted = record("", "validateMarks", list(1), "{}", marking(15))["answer"]["result"][0];
    EXPECT_EQ(accepted["onlineValidation"]["imcType"].asString(), "auto");
    EXPECT_EQ(accepted["onlineValidation"]["imcBarcode"].asString(), "BAR");
    EXPECT_FALSE(accepted["onlineValidation"].isMember("markOperatorItemStatus")) << "tag 2109 was not listed";
    EXPECT_TRUE(accepted["offlineValidation"]["fmCheckResult"].asBool());
    EXPECT_EQ(accepted["offlineValidation"]["fmCheckErrorReason"].asString(), "checked");
}

// The same imc field takes two forms. AQID is valid base64 and is sent as an array of bytes, while
// a code holding the 0x1D separator, which is outside the base64 alphabet, is sent as text.
TEST_F(TaskScripts, MarkingCodesAreSentAsBytesOrAsText)
{
    const struct {
        const char *imc;
        // What the driver parameter must hold. In the text case the literal is split after \x1d,
        // since a hex escape takes all hex digits that follow and would swallow "93ab" as well.
        Json::Value sent;
    } cases[] = {
        {"AQID", [] { Json::Value v(Json::arrayValue); v.append(1); v.append(2); v.append(3); return v; }()},
        {"0104\\u001d93ab", Json::Value("0104\x1d" "93ab")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.imc);
        const Json::Value root = record("", "beginMarkingCodeValidation",
                                        std::string(R"({"params": {"imc": ")") + c.imc +
                                            R"(", "itemEstimatedStatus": "itemDryForSale", "imcModeProcessing": 0, "waitForResult": false}})",
                                        "{}", marking(15));
        const Json::Value params = paramsOf(root, "beginMarkingCodeValidation");
        EXPECT_TRUE(hasParam(params, LIBRVK_PARAM_MARKING_CODE, c.sent));
        EXPECT_TRUE(hasParam(params, LIBRVK_PARAM_MARKING_CODE_STATUS, LIBRVK_MES_DRY_FOR_SALE));
        EXPECT_TRUE(hasParam(params, LIBRVK_PARAM_MARKING_WAIT_FOR_VALIDATION_RESULT, false));
        EXPECT_TRUE(root["answer"]["result"]["offlineValidation"]["fmCheck"].asBool());
    }
}

// Runs the steps one by one. A failing accept or decline becomes the error of the task, but a
// failing status query still answers error 0 and reports the 422 as driverError inside its result,
// so a polling caller has to read both places.
TEST_F(TaskScripts, SingleMarkingStepsAnswerTheirResultOrTheirFailure)
{
    const struct {
        const char *type;
        std::string failing;
        std::string outputs;
        int error;
        // The exact serialized result, with members in alphabetical order as jsoncpp writes them.
        // Left empty, it limits the case to the error code.
        std::string result;
    } cases[] = {
        {"acceptMarkingCode", "{}", marking(15), 0,
         R"({"itemInfoCheckResult":{"ecrStandAloneFlag":false,"imcCheckFlag":true,"imcCheckResult":true,"imcEstimatedStatusCorrect":true,"imcStatusInfo":true}})"},
        {"acceptMarkingCode", R"({"acceptMarkingCode": 422})", marking(15), 422, ""},
        {"declineMarkingCode", R"({"declineMarkingCode": 422})", marking(15), 422, ""},
        {"cancelMarkingCodeValidation", "{}", marking(15), 0, ""},
        {"clearMarkingCodeValidationResult", "{}", marking(15), 0, ""},
        {"checkMarkingCodeValidationsReady", "{}", marking(15, false), 0, R"({"validationReady":false})"},
        {"getMarkingCodeValidationStatus", "{}", marking(15, false), 0, R"({"ready":false})"},
        {"getMarkingCodeValidationStatus", R"({"getMarkingCodeValidationStatus": 422})", marking(15), 0,
         R"({"driverError":{"code":422,"description":"ошибка 422","error":"noImcInTable"}})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.failing);
        const Json::Value answer = record("", c.type, "{}", c.failing, c.outputs)["answer"];
        EXPECT_EQ(answer["error"].asInt(), c.error);
        if (!c.result.empty()) {
            // The serializer ends its text with a line break, which the table leaves out and the
            // comparison adds.
            EXPECT_EQ(Rvk10::Utils::JsonUtils::jsonToCStringFast(answer["result"]), c.result + "\n");
        }
    }
    // A finished check answers many more members than the not-ready one, so they are checked by
    // field instead of as one text.
    const Json::Value ready = record("", "getMarkingCodeValidationStatus", "{}", "{}", marking(15))["answer"]["result"];
    EXPECT_TRUE(ready["ready"].asBool());
    EXPECT_EQ(ready["driverError"]["code"].asInt(), 0);
    EXPECT_TRUE(ready["sentImcRequest"].asBool());
    EXPECT_TRUE(ready["onlineValidation"]["itemInfoCheckResult"]["imcCheckResult"].asBool());
}

// Buffering turns off both the wait for a result and the sending to the server. An online result
// of 3, with imcStatusInfo false, is therefore still accepted after a single status poll, and the
// item carries a driverError with code 0 rather than none.
TEST_F(TaskScripts, AddMarksToBufferKeepsCodesCheckedByTheStorageOnly)
{
    const Json::Value root = record("", "addMarksToBuffer", list(1), "{}", marking(3));
    EXPECT_EQ(callNames(root), (std::vector<std::string>{"beginMarkingCodeValidation", "getMarkingCodeValidationStatus",
                                                         "acceptMarkingCode"}));
    const Json::Value params = paramsOf(root, "beginMarkingCodeValidation");
    EXPECT_TRUE(hasParam(params, LIBRVK_PARAM_MARKING_WAIT_FOR_VALIDATION_RESULT, false));
    EXPECT_TRUE(hasParam(params, LIBRVK_PARAM_MARKING_NOT_SEND_TO_SERVER, true));
    const Json::Value &item = root["answer"]["result"][0];
    EXPECT_EQ(item["driverError"]["code"].asInt(), 0);
    EXPECT_TRUE(item["itemInfoCheckResult"]["imcCheckResult"].asBool());
    EXPECT_FALSE(item["itemInfoCheckResult"]["imcStatusInfo"].asBool());
}

// A message gives the full path of the field, with list entries counted from 0. In the third case
// the first entry lacks imcModeProcessing, yet the error names params[1].imc;
// beginMarkingCodeValidation does insist on that field. The time-out may be absent, but the string
// "5" is refused.
TEST_F(TaskScripts, MarkingTaskChecksNameTheFieldByItsPath)
{
    const ParseErrorCase cases[] = {
        {"beginMarkingCodeValidation", R"({"params": {"imc": "AQID", "itemEstimatedStatus": "itemPieceSold"}})",
         "Поле \"params.imcModeProcessing\" отсутствует"},
        {"beginMarkingCodeValidation", R"({"params": {"imc": "AQID", "itemEstimatedStatus": "sold", "imcModeProcessing": 0}})",
         "Некорректное значение поля \"params.itemEstimatedStatus\" (sold)"},
        {"validateMarks", R"({"params": [{"imc": "AQID", "itemEstimatedStatus": "itemPieceSold"}, {"imc": 5}]})",
         "Поле \"params[1].imc\" имеет неверный тип (ожидается \"string\")"},
        // A code without its planned status would fail the whole task at the register.
        {"addMarksToBuffer", R"({"params": [{"imc": "AQID"}]})", "Поле \"params[0].itemEstimatedStatus\" отсутствует"},
        {"validateMarks", R"({"params": [], "timeout": "5"})",
         "Поле \"timeout\" имеет неверный тип (ожидается \"number|undefined\")"},
        {"validateMarks", R"({"params": {"imc": "AQID"}})", "Поле \"params\" имеет неверный тип (ожидается \"array\")"},
    };
    // The empty call list shows that a malformed task is turned down before the driver is touched,
    // so no check is left open on the register.
    for (const auto &c : cases)
        EXPECT_TRUE(expectParseError(c)["calls"].empty()) << c.message;
}

// Follows one sale through four outcomes: accepted, rejected by the server, refused by the
// register, and nothing to check. Unlike validateMarks, which keeps a failure in its item, the
// receipt raises it to the error of the whole task.
TEST_F(TaskScripts, AReceiptValidatingItsCodesOpensOnlyWhenTheServerAcceptsThem)
{
    // Only the first position carries imcParams, so one result is expected for two items. The sums
    // agree: 10 * 0.5 = 5 plus 5 * 1 = 5 matches the cash payment of 10.
    const std::string sale = R"({"type": "sell", "validateMarkingCodes": true, "items": [
        {"type": "position", "name": "Сыр", "price": 10, "quantity": 0.5, "amount": 5, "measurementUnit": "kilogram",
         "imcParams": {"imc": "AQID", "itemEstimatedStatus": "itemDryForSale", "imcModeProcessing": 0}},
        {"type": "position", "name": "Хлеб", "price": 5, "quantity": 1, "amount": 5}],
        "payments": [{"type": "cash", "sum": 10}]})";
    const Json::Value accepted = record("rvk10_base_receipt", "executeReceipt", sale, "{}", marking(15));
    EXPECT_EQ(accepted["answer"]["error"].asInt(), 0);
    std::vector<std::string> names = callNames(accepted);
    const auto begun = std::find(names.begin(), names.end(), "beginMarkingCodeValidation");
    ASSERT_NE(begun, names.end());
    // The codes are checked before the receipt is opened, so a bad code can stop the sale while
    // there is no open document yet.
    EXPECT_LT(begun - names.begin(), std::find(names.begin(), names.end(), "openReceipt") - names.begin());
    const Json::Value begin = paramsOf(accepted, "beginMarkingCodeValidation");
    EXPECT_TRUE(hasParam(begin, LIBRVK_PARAM_QUANTITY, 0.5)) << "a weighed good's quantity goes with its code";
    EXPECT_TRUE(hasParam(begin, LIBRVK_PARAM_MEASUREMENT_UNIT, LIBRVK_IU_KILOGRAM));
    // What the check returned is passed on when the position is registered: the online result 15
    // and the code type go with registration 0, the marked position.
    EXPECT_TRUE(hasParam(paramsOf(accepted, "registration", 0), LIBRVK_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT, 15));
    EXPECT_TRUE(hasParam(paramsOf(accepted, "registration", 0), LIBRVK_PARAM_MARKING_CODE_TYPE, LIBRVK_MCT12_AUTO));
    EXPECT_EQ(accepted["answer"]["result"]["validateMarks"].size(), 1u);
    EXPECT_EQ(accepted["answer"]["result"]["fiscalParams"]["fiscalDocumentNumber"].asInt(), 12);

    // A rejected code fails the receipt before it opens, with the results beside the error.
    const Json::Value rejected = record("rvk10_base_receipt", "executeReceipt", sale, "{}", marking(7));
    EXPECT_EQ(rejected["answer"]["error"].asInt(), LIBRVK_ERROR_INVALID_MARKING_CODE);
    EXPECT_EQ(rejected["answer"]["result"]["validateMarks"].size(), 1u);
    // Reassigning the list invalidates the iterator begun, which is not used past this point.
    names = callNames(rejected);
    EXPECT_EQ(std::find(names.begin(), names.end(), "openReceipt"), names.end());
    // The clean-up runs in a fixed order: the code is declined, the check is cancelled and the
    // stored results are cleared before the receipt is cancelled and the automatic cliche is
    // switched back on. Counting from the end leaves the calls before the decline out of the
    // comparison.
    EXPECT_EQ(std::vector<std::string>(names.end() - 5, names.end()),
              (std::vector<std::string>{"declineMarkingCode", "cancelMarkingCodeValidation",
                                        "clearMarkingCodeValidationResult", "cancelReceipt", "enableAutoCliche"}));
    // A code whose check the register could not start fails the receipt with the register's error.
    const Json::Value refused = record("rvk10_base_receipt", "executeReceipt", sale,
                                       R"({"beginMarkingCodeValidation": 401})", marking(15));
    EXPECT_EQ(refused["answer"]["error"].asInt(), 401);

    // Without marked positions the list is empty and the receipt goes on.
    const Json::Value unmarked = record("rvk10_base_receipt", "executeReceipt",
                                        R"({"type": "sell", "validateMarkingCodes": true, "items": [], "payments": []})",
                                        "{}", marking(15));
    EXPECT_EQ(unmarked["answer"]["error"].asInt(), 0);
    // The type is checked as well as the size, because a missing result reads as null in jsoncpp
    // and also has size 0.
    EXPECT_TRUE(unmarked["answer"]["result"]["validateMarks"].isArray());
    EXPECT_EQ(unmarked["answer"]["result"]["validateMarks"].size(), 0u);
}
