// The document items of a task: text lines, barcodes, pictures (sent as pixel
// rows or stored in the register), attribute tags and, inside a receipt, the
// receipt positions with their marking codes and position tags.
#include "classic/classic_interface.h"
#include "io/Encodings.h"
#include "json/Handlers.h"
#include "json/ReceiptArguments.h"
#include "json/futils.h"

#include <spdlog/logger.h>

#include <string>

namespace kkt_driver {

namespace {

constexpr int kDefaultFont = 5;
constexpr int kDoubleSizeFont = 2;
constexpr int kMaxPixelWidth = 512;
constexpr int kStoredPictureLines = 400;
constexpr int kStoredPictureBase = 200;

// Logs the reason and returns 32769, so a check can reject an item in one statement.
int badItem(const char* message)
{
    jsonLogger().error("{}", message);
    return kNoKey;
}

std::string decodeBase64(const std::string& text)
{
    const auto bytes = oxtools::Encodings::base64_decode(text);
    // Built from the byte range, so zero and control bytes inside a marking code are kept.
    return std::string(bytes.begin(), bytes.end());
}

// Prints a text item line by line: picks a font, works out how many characters fit, then cuts,
// aligns and prints until next_line returns nothing or the register reports an error.
int printText(classic_interface& ci, const json& item)
{
    const std::string text = getJsonAsString(item, "text");
    // An empty text feeds one line of paper, which makes it usable as a spacer.
    if (text.empty()) {
        ci.Set_StringQuantity(1);
        if (const int r = ci.FeedDocument(); r != 0)
            return r;
    }
    const std::string alignment = getJsonAsString(item, "alignment");
    const std::string wrap = getJsonAsString(item, "wrap");
    const int font = getJsonAsInt32(item, "font", kDefaultFont);
    const bool doubleWidth = getJsonAsBool(item, "doubleWidth", false);
    const bool doubleHeight = getJsonAsBool(item, "doubleHeight", false);
    const bool storeInJournal = getJsonAsBool(item, "storeInJournal", false);
    ci.Set_CarryStrings(false);
    ci.Set_UseJournalRibbon(storeInJournal);
    // Either doubling flag replaces the item's own font: font 5 with doubleWidth prints in font 2.
    int fontType = doubleWidth || doubleHeight ? kDoubleSizeFont : font;
    // A font the register does not have would refuse every line: its first font prints them.
    if (!findFont(fontType) && findFont(1))
        fontType = 1;
    ci.Set_FontType(fontType);
    // The starting limit is the whole text, counted in characters and not bytes, so that
    // multi-byte letters count once. It stays in force for wrap "none" or when the font's metrics
    // are unknown.
    std::size_t length = utf8Length(text);
    if (wrap != "none") {
        const auto metrics = findFont(fontType);
        // These tests rule out a division by zero and a line length of 0. A print width of 576
        // with characters 12 wide gives 48 per line.
        if (metrics && metrics->printWidth >= 1 && metrics->charWidth >= 1 && metrics->printWidth >= metrics->charWidth)
            length = static_cast<std::size_t>(metrics->printWidth / metrics->charWidth);
    }
    int position = 0;
    for (;;) {
        // next_line moves position forward with each call. Any wrap value other than "none" limits
        // the length, but only "word" asks for breaks between words.
        const std::string line = next_line(text, position, static_cast<int>(length), wrap == "word");
        if (line.empty())
            return 0;
        ci.Set_StringForPrinting(align_text(line, fontType, alignment));
        if (const int r = ci.PrintStringWithFont(); r != 0)
            return r;
    }
}

// Sets the barcode properties and then picks one of three print calls by type: 2D for QR, the
// plain call for EAN13, the graphic one for the rest.
int printBarcode(classic_interface& ci, const json& item)
{
    const std::string barcode = getJsonAsString(item, "barcode");
    const std::string barcodeType = getJsonAsString(item, "barcodeType");
    const std::string alignment = getJsonAsString(item, "alignment");
    const std::int64_t scale = getJsonAsInt64(item, "scale", 1);
    const auto height = getJsonAsInt32(item, "height", 30);
    const bool printText = getJsonAsBool(item, "printText", false);
    const int type = convert_barcode_type(barcodeType);
    // Rejected before any property of the interface is changed.
    if (type < 0)
        return kUnknownBarcode;
    ci.Set_UseJournalRibbon(printText);
    ci.Set_LineNumber(height);
    ci.Set_BarcodeType(type);
    ci.Set_BarCode(barcode);
    // A missing or unrecognised alignment means left.
    ci.Set_BarcodeAlignment(alignment == "center" ? classic_interface::baCenter
                            : alignment == "right" ? classic_interface::baRight
                                                   : classic_interface::baLeft);
    if (barcodeType == "QR") {
        ci.Set_BarcodeStartBlockNumber(1);
        ci.Set_BarcodeParameter1(0);
        // Two sizes are available: a scale below 2 gives 3, anything from 2 up gives 4.
        ci.Set_BarcodeParameter3(scale < 2 ? 3 : 4);
        ci.Set_BarcodeParameter5(2);
        return ci.LoadAndPrint2DBarcode();
    }
    if (barcodeType == "EAN13")
        return ci.PrintBarCode();
    ci.Set_BarWidth(height);
    return ci.PrintBarcodeGraph();
}

int printPixels(classic_interface& ci, const json& item)
{
    jsonLogger().error("load pixels");
    const std::string pixels = getJsonAsString(item, "pixels");
    const std::int64_t width = getJsonAsInt64(item, "width", 0);
    // Checked as a 64-bit number, before the cast to int below could cut it. A missing width reads
    // as 0 and is refused here.
    if (width < 1 || width > kMaxPixelWidth) {
        jsonLogger().error("width is {}", width);
        return kNoKey;
    }
    const auto scale = getJsonAsInt32(item, "scale", 1);
    ci.Set_UseReceiptRibbon(true);
    ci.Set_UseSlipDocument(false);
    // The same factor in both directions keeps the picture's proportions.
    ci.Set_HorizScale(scale);
    ci.Set_VertScale(scale);
    return print_pix(ci, pixels, static_cast<int>(width));
}

int printStoredPicture(classic_interface& ci, const json& item)
{
    const std::int64_t first = getJsonAsInt64(item, "firstLine", -1);
    const std::int64_t last = getJsonAsInt64(item, "lastLine", -1);
    // Missing lines read as -1 and fail here. Lines count from 1 and both ends are included, so
    // first equal to last prints a single line.
    if (first < 1 || first > kStoredPictureLines || last < 1 || last > kStoredPictureLines || last < first)
        return kNoKey;
    ci.Set_FirstLineNumber(static_cast<std::int32_t>(first + kStoredPictureBase));
    // Position p of the stored pictures is graphics line 200 + p.
    ci.Set_LastLineNumber(static_cast<std::int32_t>(last + kStoredPictureBase));
    return ci.PrintGraphics512();
}

int sendAttribute(classic_interface& ci, const json& item, const _FISCAL_TAG& tag)
{
    const std::string print = getJsonAsString(item, "print");
    // Printing is the default: an absent "print" or "true" puts the attribute on paper, any other
    // value keeps it off.
    ci.Set_UseReceiptRibbon(print.empty() || print == "true");
    // Tag 1084 is a container whose name and value are child tags, so it is sent as a whole
    // structure; other tags go as number and value.
    if (tag.tag == 1084)
        send_position_tag(ci, tag, false);
    else
        send_position_tag(ci, tag.tag, tag.value);
    // The setting stays on the interface, so it is turned back on for the items that follow.
    ci.Set_UseReceiptRibbon(true);
    return 0;
}

// The position's marking code after its registration.
int sendMarkingCode(classic_interface& ci, const json& item)
{
    // Format versions below 12 take the unit as a tag and the code from older task fields; from 12
    // on the code comes from "imcParams".
    if (ffdVersion() < 12) {
        if (const int r = send_position_tag(ci, 1197, getJsonAsString(item, "measurementUnit")); r != 0)
            return r;
        std::string code;
        const json& nomenclature = jsonAt(item, "nomenclatureCode");
        // The sources are tried in order of preference: "markingCode" wins over
        // "nomenclatureCode", which may be an object or a base64 string.
        if (!jsonAt(item, "markingCode").is_null()) {
            code = decodeBase64(getJsonAsString(item, "markingCode.mark"));
        } else if (nomenclature.is_object()) {
            const std::string gtin = getJsonAsString(nomenclature, "gtin");
            const std::string serial = getJsonAsString(nomenclature, "serial");
            // Prefixes 01 and 21 are the GS1 identifiers for product number and serial: gtin
            // 04601234567893 with serial ABC gives 010460123456789321ABC.
            code = gtin.empty() ? "21" + serial : "01" + gtin + "21" + serial;
        } else if (nomenclature.is_string()) {
            code = decodeBase64(nomenclature.get<std::string>());
        }
        // A position without a marking code is ordinary goods and counts as success.
        if (code.empty())
            return 0;
        ci.Set_BarCode(code);
        return ci.FNSendItemBarcode();
    }
    // No "imcParams" at all is fine, but once the object is there, its code and processing mode
    // are required.
    if (jsonAt(item, "imcParams").is_null())
        return 0;
    const std::string imc = getJsonAsString(item, "imcParams.imc");
    if (imc.empty())
        return badItem("imc is not defined");
    const std::string code = decodeBase64(imc);
    if (code.empty())
        return badItem("unable to decode imc from base64");
    // The default of -1 marks a missing mode, because 0 is a valid one.
    const std::int32_t mode = getJsonAsInt32(item, "imcParams.imcModeProcessing", -1);
    if (mode < 0)
        return badItem("imcModeProcessing is empty");
    if (const int status = convert_item_estimated_status(getJsonAsString(item, "imcParams.itemEstimatedStatus")); status > 0)
        ci.Set_ItemStatus(status);
    ci.Set_CheckItemMode(mode);
    ci.Set_BarCode(code);
    return ci.FNSendItemBarcode();
}

// Registers one receipt position in two stages: the properties are checked and set on the
// interface and FNOperation sends them, then the marking code and the extra tags follow. A
// non-zero result at any checked step ends the work.
int registerPosition(classic_interface& ci, const json& item, int checkType, bool validate, json& answers)
{
    ci.Set_CheckType(checkType);
    const json& imcParams = jsonAt(item, "imcParams");
    // The code is checked before the position is registered. The answer is collected whatever it
    // says, and a negative one does not stop the position here.
    if (validate && !imcParams.is_null())
        answers.push_back(validateMark(ci, imcParams, true));
    // Read as an integer in millionths: 1.5 becomes 1500000 and is divided back below. Out of
    // range and missing or malformed are told apart for the log.
    const ScaledNumber quantity = readScaled(item, "quantity", 6, kMaxMillionths);
    if (quantity.state == ScaledNumber::State::OutOfRange)
        return badItem("quantity is out of range");
    if (!quantity.ok())
        return badItem("Invalid or undefined quantity");
    ci.Set_Quantity(static_cast<double>(quantity.value) / 1e6);
    // Money is kept in whole kopecks, so 12.34 is 1234 and no rounding of fractions enters the
    // receipt.
    const ScaledNumber price = readScaled(item, "price", 2, kMaxKopecks);
    if (price.state == ScaledNumber::State::OutOfRange)
        return badItem("price is out of range");
    if (!price.ok())
        return badItem("Invalid or undefined price");
    ci.Set_Price(price.value);
    // Both sums are optional, but one that is out of range rejects the position instead of being
    // dropped.
    const ScaledNumber amount = readScaled(item, "amount", 2, kMaxKopecks);
    const ScaledNumber taxSum = readScaled(item, "tax.sum", 2, kMaxKopecks);
    if (amount.state == ScaledNumber::State::OutOfRange || taxSum.state == ScaledNumber::State::OutOfRange)
        return badItem(amount.state == ScaledNumber::State::OutOfRange ? "amount is out of range" : "tax sum is out of range");
    // The flags are written for every position that gets this far, because the interface is
    // shared: a sum from the previous position must not apply to this one.
    ci.Set_Summ1Enabled(amount.ok());
    if (amount.ok())
        ci.Set_Summ1(amount.value);
    ci.Set_TaxValueEnabled(taxSum.ok());
    if (taxSum.ok())
        ci.Set_TaxValue(taxSum.value);
    if (const int tax = convert_tax(getJsonAsString(item, "tax.type")); tax >= 0)
        ci.Set_Tax1(tax);
    ci.Set_Department(getJsonAsInt32(item, "department", 1));
    ci.Set_PaymentTypeSign(convert_payment_method(getJsonAsString(item, "paymentMethod")));
    const int paymentObject = convert_payment_object(getJsonAsString(item, "paymentObject"));
    if (paymentObject < 0)
        return badItem("payment object is not defined for position");
    ci.Set_PaymentItemSign(paymentObject);
    const std::string name = getJsonAsString(item, "name");
    if (name.empty())
        return badItem("name is not defined for position");
    ci.Set_StringForPrinting(name);
    // These properties belong to format version 12 and later.
    if (ffdVersion() >= 12) {
        // The position's own unit comes first; the one in "imcParams" is used when the first is
        // missing or unknown. Unit 0 is valid, hence the test for >= 0.
        if (const int unit = convert_measurement_unit(getJsonAsString(item, "measurementUnit")); unit >= 0)
            ci.Set_MeasureUnit(unit);
        else if (const int imcUnit = convert_measurement_unit(getJsonAsString(item, "imcParams.itemUnits")); imcUnit >= 0)
            ci.Set_MeasureUnit(imcUnit);
        const std::string fraction = getJsonAsString(item, "imcParams.itemFractionalAmount");
        // Cleared explicitly, so a fraction set for an earlier position does not carry over.
        if (fraction.empty())
            ci.Set_DivisionalQuantity(false);
        else if (!set_fractional_amount(ci, fraction))
            return badItem("invalid fractional amount");
        if (const int status = convert_estimated_status(getJsonAsString(item, "imcParams.itemEstimatedStatus")); status > 0)
            ci.Set_ItemStatus(status);
        // Replaces the quantity set above: with "quantity" 1 and "itemQuantity" 3, the register
        // gets 3. A given 0 counts too, since -1 stands for missing.
        if (const std::int64_t itemQuantity = getJsonAsInt64(item, "imcParams.itemQuantity", -1); itemQuantity >= 0)
            ci.Set_Quantity(static_cast<double>(itemQuantity));
        ci.Set_MCOSUSign(getJsonAsString(item, "industryInfo.industryAttribute") == "mode=horeca");
    }
    // Everything the position itself needs must be set by now; what follows is sent as additions
    // to the registered position.
    if (const int r = ci.FNOperation(); r != 0)
        return r;
    if (const int r = sendMarkingCode(ci, item); r != 0)
        return r;

    // One block is refilled by each getter in turn and sent only when it has children, so a getter
    // must leave it without children when the item has no such data.
    _FISCAL_TAG block;
    get_agent_info(item, block);
    if (!block.children.empty())
        if (const int r = send_position_tag(ci, block, false); r != 0)
            return r;
    get_supplier_info(item, block);
    if (!block.children.empty()) {
        if (const int r = send_position_tag(ci, block, false); r != 0)
            return r;
        // The supplier's tax number travels as a tag of its own, after the supplier block and only
        // together with it.
        if (const int r = send_position_tag(ci, 1226, getJsonAsString(item, "supplierInfo.vatin")); r != 0)
            return r;
    }
    if (ffdVersion() >= 12) {
        get_industry_info(item, block);
        if (!block.children.empty())
            if (const int r = send_position_tag(ci, block, false); r != 0)
                return r;
    }
    // Printing is switched off just for this tag when the item asks for it, and switched on again
    // once the tag is sent.
    if (const std::string attribute = getJsonAsString(item, "additionalAttribute"); !attribute.empty()) {
        if (!getJsonAsBool(item, "additionalAttributePrint", true))
            ci.Set_UseReceiptRibbon(false);
        if (const int r = send_position_tag(ci, 1191, attribute); r != 0)
            return r;
        ci.Set_UseReceiptRibbon(true);
    }
    const std::pair<const char*, int> tags[] = {{"exciseSum", 1229}, {"countryCode", 1230}, {"customsDeclaration", 1231}};
    // Absent keys are passed on as empty strings, so send_position_tag has to cope with an empty
    // value.
    for (const auto& [key, tag] : tags)
        if (const int r = send_position_tag(ci, tag, getJsonAsString(item, key)); r != 0)
            return r;
    return 0;
}

} // namespace

// For callers without a receipt to validate: check type 0, no marking-code checks, and the answers
// list is thrown away.
int print_items(classic_interface& ci, const json& items, bool delayed)
{
    json scratch = json::array();
    return print_items(ci, items, delayed, 0, false, scratch);
}

// Handles the items in document order and stops at the first failure; items handled before it are
// not taken back. An empty array succeeds.
int print_items(classic_interface& ci, const json& items, bool delayed, int checkType, bool validate, json& answers)
{
    if (!items.is_array())
        return kNoKey;
    ci.Set_DelayedPrint(delayed);
    for (const json& item : items) {
        const std::string type = getJsonAsString(item, "type");
        if (type.empty())
            return kNoKey;
        // Stays 0 for a type that matches no branch, so such an item is passed over and the
        // document goes on.
        int result = 0;
        if (type == "text") {
            result = printText(ci, item);
        } else if (type == "barcode") {
            result = printBarcode(ci, item);
        } else if (type == "pixels") {
            result = printPixels(ci, item);
        } else if (type == "pictureFromMemory") {
            result = printStoredPicture(ci, item);
        } else if (type == "userAttribute") {
            // The name (1085) and the value (1086) are nested under tag 1084, the form that
            // sendAttribute sends as a structure.
            _FISCAL_TAG tag{1084, {}, {}};
            tag_list_add(tag.children, 1085, getJsonAsString(item, "name"));
            tag_list_add(tag.children, 1086, getJsonAsString(item, "value"));
            result = sendAttribute(ci, item, tag);
        } else if (type == "additionalAttribute") {
            result = sendAttribute(ci, item, _FISCAL_TAG{1192, getJsonAsString(item, "value"), {}});
        } else if (type == "position") {
            result = registerPosition(ci, item, checkType, validate, answers);
        }
        if (result != 0)
            return result;
    }
    return 0;
}

} // namespace kkt_driver
