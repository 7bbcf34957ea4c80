// QR codes with text beside them, printed by the register's template "1006", on the recording
// host: the TLV handed to the template, the fonts and alignments of the lines, the limits, and
// the barcodes that keep their overlay printed over them.
#include <algorithm>

#include "task_script_fixture.h"

namespace {

// Runs non-fiscal tasks holding one barcode through the recording fixture and compares the calls
// that were made. Each task goes through record, whose last two arguments name the calls that fail
// and the outputs that calls hand back; root then holds the answer and the calls. The same QR task
// serves the template path, the fallback to printText and printBarcode, and the byte limit, so
// those cases differ by what the host answers.
std::string document(const std::string &barcode)
{
    return R"({"type": "nonFiscal", "items": [)" + barcode + "]}";
}

// The second line repeats the alignment and names no font, so the three lines are expected to give
// two fonts and two alignments.
const std::string QR = R"({"type": "barcode", "barcode": "https://127.0.0.1/r", "barcodeType": "QR", "alignment": "left",
    "overlay": [
    {"type": "text", "text": "a", "font": 2, "alignment": "left"}, {"type": "text", "text": "b", "alignment": "left"},
    {"type": "text", "text": "c", "doubleWidth": true, "alignment": "right"}]})";

// Collects the values of a parameter that may be set several times, in the order they were set;
// the tests use it where the number and order of the values matter. The list is empty when the id
// is absent.
std::vector<int> valuesOf(const Json::Value &params, int id)
{
    std::vector<int> values;
    for (const Json::Value &p : params)
        if (p[0].asInt() == id)
            values.push_back(p[1].asInt());
    return values;
}

}

TEST_F(TaskScripts, AQrCodeWithTextBesideItGoesToTheTemplate)
{
    const Json::Value root = record("", "nonFiscal", document(QR), "{}", "{" + output(LIBRVK_PARAM_TAG_VALUE, "[9, 9]") + "}");
    EXPECT_EQ(root["answer"]["error"].asInt(), 0) << root["answer"]["errorDescription"].asString();
    EXPECT_EQ(callNames(root), (std::vector<std::string>{"queryData", "cancelReceipt", "enableAutoCliche",
                                                         "beginNonfiscalDocument", "queryData", "utilFormTlv",
                                                         "callScript", "endNonfiscalDocument"}));
    EXPECT_TRUE(hasParam(paramsOf(root, "queryData"), LIBRVK_PARAM_DATA_TYPE, LIBRVK_DT_SCRIPTS_INFO));
    const Json::Value tlv = paramsOf(root, "utilFormTlv");
    EXPECT_EQ(valuesOf(tlv, 1), std::vector<int>{0}) << "a QR code on the left";
    // Three fields in one number: 6 + 512 + 67108864 = 67109382.
    EXPECT_EQ(valuesOf(tlv, 2), std::vector<int>{6 | (2 << 8) | (4 << 24)});
    EXPECT_TRUE(hasParam(tlv, 3, "https://127.0.0.1/r"));
    // The font only where it changes (2, then double width), the alignment likewise.
    EXPECT_EQ(valuesOf(tlv, 5), (std::vector<int>{2, 0x80}));
    EXPECT_EQ(valuesOf(tlv, 6), (std::vector<int>{0x10, 0x08}));
    const Json::Value script = paramsOf(root, "callScript");
    EXPECT_TRUE(hasParam(script, LIBRVK_PARAM_USER_SCRIPT_ID, "1006"));
    Json::Value outer(Json::arrayValue);
    // The payload 9, 9 from utilFormTlv comes after a head of four bytes, whose 2 equals the
    // payload's length in bytes.
    for (int b : {0, 0, 2, 0, 9, 9})
        outer.append(b);
    EXPECT_TRUE(hasParam(script, LIBRVK_PARAM_USER_SCRIPT_PARAMETER, outer));
}

TEST_F(TaskScripts, BarcodesOutsideTheTemplateKeepTheirOverlay)
{
    const struct {
        const char *name;
        std::string barcode;
        std::string failing;
        std::vector<std::string> printCalls;
    } cases[] = {
        {"another barcode type", R"({"type": "barcode", "barcode": "12", "barcodeType": "CODE128",
            "overlay": [{"type": "text", "text": "a"}]})", "{}", {"printText", "printBarcode"}},
        {"a register without templates", QR, R"({"queryData": 11})", {"printText", "printText", "printText", "printBarcode"}},
        {"a register that cannot run the template", QR, R"({"callScript": 11})",
         {"utilFormTlv", "callScript", "printText", "printText", "printText", "printBarcode"}},
        {"a QR code without overlay", R"({"type": "barcode", "barcode": "12", "barcodeType": "QR", "overlay": []})", "{}",
         {"printBarcode"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Json::Value root = record("", "nonFiscal", document(c.barcode), c.failing);
        // A failing queryData or callScript is no error of the task: the overlay is printed line
        // by line instead.
        EXPECT_EQ(root["answer"]["error"].asInt(), 0) << root["answer"]["errorDescription"].asString();
        std::vector<std::string> names = callNames(root);
        // The number of queryData calls may differ between the cases. Without them the three
        // opening calls and the closing one sit at fixed places and are cut off below.
        names.erase(std::remove(names.begin(), names.end(), "queryData"), names.end());
        EXPECT_EQ(std::vector<std::string>(names.begin() + 3, names.end() - 1), c.printCalls);
    }
}

TEST_F(TaskScripts, TheTemplatesLimitsAreAnsweredAsParseErrors)
{
    const std::string longText(401, 'x');
    const ParseErrorCase cases[] = {
        {"nonFiscal", document(R"({"type": "barcode", "barcode": "1", "barcodeType": "QR", "alignment": "center",
            "overlay": [{"type": "text", "text": "a"}]})"), "Некорректное значение поля \"items[0].alignment\" (center)"},
        {"nonFiscal", document(R"({"type": "barcode", "barcode": "1", "barcodeType": "QR",
            "overlay": [{"type": "text", "text": ")" + longText + R"("}]})"),
         "Некорректное значение поля \"items[0].overlay[0].text\" (длина > 400 символов)"},
        {"nonFiscal", document(R"({"type": "barcode", "barcode": ")" + longText + R"(", "barcodeType": "QR",
            "overlay": [{"type": "text", "text": "a"}]})"),
         "Некорректное значение поля \"items[0].barcode\" (длина > 400 символов)"},
    };
    for (const auto &c : cases) {
        const Json::Value root = expectParseError(c);
        // These limits are checked before the document is opened: one query has been made and
        // there is nothing to cancel.
        EXPECT_EQ(callNames(root), std::vector<std::string>{"queryData"}) << c.message;
    }
    // More than 631 bytes for the template: refused, and the document cancelled.
    std::string big = "[";
    for (int i = 0; i < 632; ++i)
        big += (i ? ",1" : "1");
    big += "]";
    const Json::Value root = record("", "nonFiscal", document(QR), "{}", "{" + output(LIBRVK_PARAM_TAG_VALUE, big) + "}");
    EXPECT_EQ(root["answer"]["error"].asInt(), LIBRVK_ERROR_RECEIPT_PARSE_ERROR);
    EXPECT_EQ(root["answer"]["errorDescription"].asString(), "Некорректное значение поля \"превышение\" (631 байт)");
    // The size is known once utilFormTlv has answered, with the document already open, hence the
    // cancel as the last call.
    EXPECT_EQ(callNames(root).back(), "cancelReceipt");
}
