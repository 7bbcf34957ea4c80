// The correction receipts on the recording host: the old form below format 1.1, the new form
// with the correction basis, return corrections refused on old registers, and the size limit.
#include <algorithm>

#include "task_script_fixture.h"

namespace {

// The settings are spliced into the fixture's output text by cutting its last character and
// writing a new closing brace, so FISCAL_OUTPUTS must end in "}" with no space or newline after it
// and hold at least one entry before the added comma.
std::string withFormat(int version)
{
    return FISCAL_OUTPUTS.substr(0, FISCAL_OUTPUTS.size() - 1) + ", " +
           output(LIBRVK_PARAM_FFD_VERSION, std::to_string(version)) + ", " + output(LIBRVK_PARAM_TAG_VALUE, "[7]") + "}";
}

// A fragment of keys without braces or a trailing comma: each task that splices it in supplies the
// comma before its next key.
const std::string BASIS = R"("correctionType": "instruction", "correctionBaseName": "Предписание",
    "correctionBaseDate": "2023.11.05", "correctionBaseNumber": "17")";

}

// Items and format together decide the outcome: a task with items takes the new form even at
// 1.0.5, one without them takes the old form there and is refused on 1.1. Return types are refused
// below 1.1 even with items.
TEST_F(TaskScripts, CorrectionsTakeTheFormOfTheRegistersFormat)
{
    // The sum of 10.005 has a third decimal on purpose: the total is expected as 10.005 + 20, so
    // rounding each payment to two places would show.
    const std::string oldForm = R"({"type": "sellCorrection", )" + BASIS + R"(, "useVAT18": true,
        "clientInfo": {"name": "Покупатель"}, "payments": [{"type": "cash", "sum": 10.005}, {"type": "other", "sum": 20}]})";
    const std::string withItems = R"({"type": "sellCorrection", )" + BASIS + R"(, "useVAT18": true,
        "companyInfo": {"email": "a@b.ru"}, "supplierInfo": {"vatin": "123", "phones": ["+7222"]},
        "salesNotice": {"timeZone": 3}, "paymentsAddInfo": [{"sum": 1, "paymentMethod": 1, "electronicallyId": "x"}],
        "items": [{"type": "position", "price": 30, "quantity": 1, "amount": 30, "imcParams": {"imc": "AA=="}}],
        "payments": [{"type": "cash", "sum": 30}]})";
    const struct {
        const char *name;
        const char *type;
        // Must stay exactly oldForm or withItems, because the checks after the run tell the two
        // forms apart by comparing this text.
        std::string task;
        int format;
        int error;
        // The driver calls in order, up to and including closeReceipt; a refused row lists just
        // the one query made before the refusal.
        std::vector<std::string> calls;
    } cases[] = {
        {"old form below 1.1 without items", "sellCorrection", oldForm, LIBRVK_FFD_1_0_5, 0,
         {"fnQueryData", "cancelReceipt", "utilFormTlv", "openReceipt", "receiptTotal", "payment", "payment",
          "closeReceipt"}},
        {"new form below 1.1 with items", "sellCorrection", withItems, LIBRVK_FFD_1_0_5, 0,
         {"fnQueryData", "fnQueryData", "fnQueryData", "cancelReceipt", "fnQueryData", "utilFormTlv", "openReceipt",
          "registration", "receiptTotal", "payment", "closeReceipt"}},
        {"new form on 1.2", "buyCorrection", withItems, LIBRVK_FFD_1_2, 0,
         {"fnQueryData", "fnQueryData", "fnQueryData", "cancelReceipt", "fnQueryData", "utilFormTlv", "openReceipt",
          "registration", "receiptTotal", "payment", "closeReceipt"}},
        {"return correction below 1.1", "buyReturnCorrection", withItems, LIBRVK_FFD_1_0_5,
         LIBRVK_ERROR_INVALID_RECEIPT_TYPE, {"fnQueryData"}},
        {"return correction on 1.1", "sellReturnCorrection", oldForm, LIBRVK_FFD_1_1, LIBRVK_ERROR_RECEIPT_PARSE_ERROR,
         {"fnQueryData"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The type comes from the row, while the "type" inside the task text stays sellCorrection
        // in each of them.
        const Json::Value root = record("", c.type, c.task, "{}", withFormat(c.format));
        EXPECT_EQ(root["answer"]["error"].asInt(), c.error) << root["answer"]["errorDescription"].asString();
        std::vector<std::string> names = callNames(root);
        // The fiscal result read after the closing is not the correction's own flow.
        const auto closed = std::find(names.begin(), names.end(), "closeReceipt");
        // A refused task has no closeReceipt, and stepping one past the end iterator would be
        // undefined, hence the test first. The erase starts after the closing, so closeReceipt
        // itself stays in the comparison.
        if (closed != names.end())
            names.erase(closed + 1, names.end());
        EXPECT_EQ(names, c.calls);
        // Refused rows stop after the first query, so there are no basis or opening parameters to
        // look at.
        if (c.error)
            continue;
        // The basis goes through utilFormTlv before the receipt is opened: name, date and number
        // travel there, and "2023.11.05" must arrive as midnight of that day. The opening then
        // carries 1173 as 1 for "instruction", and 1174, of which only the presence is checked.
        const Json::Value basis = paramsOf(root, "utilFormTlv");
        EXPECT_TRUE(hasParam(basis, 1177, "Предписание"));
        EXPECT_TRUE(hasParam(basis, 1178, "2023-11-05T00:00:00.000Z"));
        EXPECT_TRUE(hasParam(basis, 1179, "17"));
        const Json::Value opening = paramsOf(root, "openReceipt");
        EXPECT_TRUE(hasParam(opening, 1173, 1));
        EXPECT_TRUE(hasId(opening, 1174));
        EXPECT_FALSE(hasId(opening, LIBRVK_PARAM_CLEAR_MARKING_TABLE));
        // Comparing two booleans checks both directions: the new form must send the flag as false,
        // and the old form must not.
        EXPECT_EQ(hasParam(paramsOf(root, "cancelReceipt"), LIBRVK_PARAM_CLEAR_MARKING_TABLE, false),
                  c.task == withItems) << "only the new form keeps the marking table";
        if (c.task == oldForm) {
            EXPECT_TRUE(hasParam(opening, LIBRVK_PARAM_RECEIPT_TYPE, LIBRVK_RT_SELL_CORRECTION));
            EXPECT_TRUE(hasParam(opening, LIBRVK_PARAM_USE_VAT18, true));
            EXPECT_TRUE(hasParam(opening, 1227, "Покупатель"));
            EXPECT_TRUE(hasParam(paramsOf(root, "receiptTotal"), LIBRVK_PARAM_SUM, 10.005 + 20)) << "the payments' plain sum";
        } else {
            // Validated but not sent: the VAT flag, the company's mail, the supplier's number.
            for (int id : {static_cast<int>(LIBRVK_PARAM_USE_VAT18), 1117, 1226})
                EXPECT_FALSE(hasId(opening, id)) << id;
            EXPECT_TRUE(hasParam(opening, 1171, "+7222"));
        }
    }
}

// Each task must fail with its exact message before a receipt is opened. The first two have no
// items either, yet the message names the basis field, so those fields are checked ahead of the
// items.
TEST_F(TaskScripts, CorrectionChecksNameTheFieldAndLimitTheSize)
{
    // Below the limit of 32768 by itself; the size reported for the whole task is 33976, which is
    // 1208 over. The message holds that exact figure, so a change to how the size is counted or to
    // this length changes the expected text.
    const std::string longName(27000, 'x');
    const ParseErrorCase cases[] = {
        {"sellCorrection", R"({"type": "sellCorrection", "correctionBaseDate": "05.11", "payments": []})",
         "Некорректное значение поля \"correctionBaseDate\" (05.11)"},
        {"sellCorrection", R"({"type": "sellCorrection", "correctionType": "other", "payments": []})",
         "Некорректное значение поля \"correctionType\" (other)"},
        {"sellCorrection", R"({"type": "sellCorrection", "items": [{"type": "position", "price": 1, "quantity": 1,
            "amount": 1, "vat": {"type": 5}}], "payments": []})",
         "Поле \"items[0].vat.type\" имеет неверный тип (ожидается \"string\")"},
        {"sellCorrection", R"({"type": "sellCorrection", "items": [{"type": "position", "name": ")" + longName +
                          R"(", "price": 1, "quantity": 1, "amount": 1}], "payments": []})",
         "Размер чека: 33976 байт. Допустимый размер чека не более 32768 байт"},
    };
    for (const auto &c : cases) {
        // The first fnQueryData succeeds, which lets the script learn the format, and later ones
        // fail with 11; the parse error must still be the one reported.
        const Json::Value root = expectParseError(c, R"({"fnQueryData": {"error": 11, "after": 1}})", withFormat(LIBRVK_FFD_1_2));
        const std::vector<std::string> names = callNames(root);
        EXPECT_EQ(std::find(names.begin(), names.end(), "openReceipt"), names.end()) << c.message;
    }
}
