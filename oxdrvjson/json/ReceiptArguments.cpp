#include "json/ReceiptArguments.h"

#include "classic/classic_interface.h"
#include "io/Encodings.h"
#include "json/Handlers.h"
#include "json/futils.h"
#include "messages/GeneratedTables.h"
#include "parse_double.h"

#include <spdlog/logger.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <unordered_map>
#include <string_view>

namespace kkt_driver {

namespace {

constexpr int kReceiptModeKept = 2;
constexpr int kGraphicsLines = 600;
constexpr int kMaxLineBytes = 64;
constexpr int kBlockBytes = 243;

int wordValue(std::string_view table, const std::string& word, int fallback)
{
    // One index of "table word" keys (a word holds no space).
    static const std::unordered_map<std::string, int> index = [] {
        std::unordered_map<std::string, int> m;
        for (const auto& row : oxdrv::tables::jsonWords())
            m.emplace(std::string(row.table) + ' ' + row.word, row.value);
        return m;
    }();
    thread_local std::string key;
    key.assign(table).append(1, ' ').append(word);
    const auto found = index.find(key);
    return found == index.end() ? fallback : found->second;
}

const oxdrv::tables::TagTypeRow* tagType(int tag)
{
    const auto rows = oxdrv::tables::tagTypes();
    const auto found = std::lower_bound(rows.begin(), rows.end(), tag,
                                        [](const oxdrv::tables::TagTypeRow& row, int t) { return row.tag < t; });
    return found != rows.end() && found->tag == tag ? &*found : nullptr;
}

using MoneySetter = void (classic_interface::*)(std::int64_t);

// Sets the value properties of one tag from its text; false when the text
// cannot be read as the tag's number.
bool setTagValue(classic_interface& ci, const oxdrv::tables::TagTypeRow& row, const std::string& value)
{
    ci.Set_TagType(row.type);
    switch (row.type) {
    case 0:
    case 1:
    case 2:
    case 3: {
        errno = 0;
        char* end = nullptr;
        const long long number = std::strtoll(value.c_str(), &end, 10);
        if (end == value.c_str() || errno == ERANGE)
            return false;
        ci.Set_TagValueInt(static_cast<std::uint64_t>(number));
        return true;
    }
    case 5:
        ci.Set_TagValueLength(row.maskLength);
        [[fallthrough]];
    case 4: {
        const char* end = nullptr;
        const double number = CLocale::parseDouble(value.c_str(), &end);
        if (end == value.c_str())
            return false;
        ci.Set_TagValueFVLN(number);
        return true;
    }
    case 6: ci.Set_TagValueDateTime(convert_string_to_unixtime(value, false)); return true;
    case 7: ci.Set_TagValueStr(value); return true;
    case 9: ci.Set_TagValueBin(value); return true;
    default: return true;
    }
}

// The shared body of the document and the item forms of the tag writer.
int writeTag(classic_interface& ci, const _FISCAL_TAG& tag, bool add, bool position)
{
    const auto* row = tagType(tag.tag);
    if (!row)
        return -1;
    ci.Set_TagNumber(tag.tag);
    if (row->type == 8) {
        const int saved = ci.Get_TagID();
        const int begun = ci.FNBeginSTLVTag();
        if (begun != 0)
            return begun;
        for (const _FISCAL_TAG& child : tag.children)
            writeTag(ci, child, true, position);
        ci.Set_TagID(saved);
        // A block inside a block goes with its outer block.
        if (add)
            return 0;
        if (!position)
            jsonLogger().info("Sending tag {}", tag.tag);
        return position ? ci.FNSendSTLVTagOperation() : ci.FNSendSTLVTag();
    }
    if (!setTagValue(ci, *row, tag.value))
        return -1;
    if (!position)
        jsonLogger().info("Sending tag {}", tag.tag);
    if (add)
        return ci.FNAddTag();
    return position ? ci.FNSendTagOperation() : ci.FNSendTag();
}

// Each non-empty text of a phone array becomes one child; anything but an
// array adds nothing, an element that is not a text raises the type error.
void addPhones(std::vector<_FISCAL_TAG>& list, int tag, const json& phones)
{
    if (!phones.is_array())
        return;
    for (const json& phone : phones)
        tag_list_add(list, tag, phone.get<std::string>());
}

// One child per key whose text is not empty, in the order given.
void addTexts(std::vector<_FISCAL_TAG>& list, const json& obj, std::initializer_list<std::pair<const char*, int>> keys)
{
    for (const auto& [key, tag] : keys)
        tag_list_add(list, tag, getJsonAsString(obj, key));
}

void startBlock(_FISCAL_TAG& block, int tag)
{
    block.tag = tag;
    block.value.clear();
    block.children.clear();
}

} // namespace

int convert_check_type(const std::string& word) { return wordValue("checkType", word, -1); }
int convert_position_check_type(const std::string& word) { return wordValue("positionCheckType", word, -1); }
int convert_check_correction_type(const std::string& word) { return wordValue("checkCorrectionType", word, -1); }
int convert_position_check_correction_type(const std::string& word)
{
    return wordValue("positionCheckCorrectionType", word, -1);
}
int convert_taxation_type(const std::string& word) { return wordValue("taxationType", word, -1); }
int convert_tax(const std::string& word) { return wordValue("tax", word, -1); }
int convert_payment_method(const std::string& word) { return wordValue("paymentMethod", word, -1); }
int convert_payment_object(const std::string& word) { return wordValue("paymentObject", word, -1); }
int convert_measurement_unit(const std::string& word) { return wordValue("measurementUnit", word, -1); }
int convert_barcode_type(const std::string& word) { return wordValue("barcodeType", word, -1); }
int convert_estimated_status(const std::string& word) { return wordValue("estimatedStatus", word, -1); }
int convert_item_estimated_status(const std::string& word) { return wordValue("itemEstimatedStatus", word, -1); }
int convert_product_codes(const std::string& word) { return wordValue("productCode", word, 0); }
bool is_agent_word(const std::string& word) { return wordValue("agent", word, -1) >= 0; }

int read_table_int(classic_interface& ci, int table, int row, int field, int& out)
{
    ci.Set_TableNumber(table);
    ci.Set_RowNumber(row);
    ci.Set_FieldNumber(field);
    const int result = ci.ReadTable();
    if (result == 0)
        out = ci.Get_ValueOfFieldInteger();
    return result;
}

std::string read_table_str(classic_interface& ci, int table, int row, int field, const std::string& fallback)
{
    ci.Set_TableNumber(table);
    ci.Set_RowNumber(row);
    ci.Set_FieldNumber(field);
    return ci.ReadTable() == 0 ? ci.Get_ValueOfFieldString() : fallback;
}

int write_table(classic_interface& ci, int table, int row, int field, int value)
{
    ci.Set_TableNumber(table);
    ci.Set_RowNumber(row);
    ci.Set_FieldNumber(field);
    ci.Set_ValueOfFieldInteger(value);
    return ci.WriteTable();
}

bool read_fs_status(classic_interface& ci)
{
    int r = ci.FNGetStatus();
    if (r < 0 && ci.Connect() == 0)
        r = ci.FNGetStatus();
    return r == 0;
}

namespace {

bool isSixteenDigits(const json& value)
{
    if (!value.is_string())
        return false;
    const std::string& text = value.get_ref<const std::string&>();
    return text.size() == 16 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

const char* wrong_fiscal_numbers(const json& params)
{
    const std::pair<const char*, const char*> numbers[] = {
        {"fnNumber", "the register answered a fiscal storage number of a wrong form"},
        {"registrationNumber", "the register answered a registration number of a wrong form"}};
    for (const auto& [key, problem] : numbers) {
        const auto found = params.find(key);
        if (found != params.end() && !(found->is_string() && found->get_ref<const std::string&>().empty())
            && !isSixteenDigits(*found))
            return problem;
    }
    return nullptr;
}

int set_extended_response(classic_interface& ci)
{
    return write_table(ci, cell::kSettingsTable, 1, cell::kExtendedResponseField, 1);
}

int try_set_receipt_mode(classic_interface& ci, bool electronic)
{
    int mode = 0;
    const int read = read_table_int(ci, cell::kSettingsTable, 1, cell::kReceiptModeField, mode);
    if (read != 0)
        return read;
    if (mode == kReceiptModeKept)
        return 0;
    return write_table(ci, cell::kSettingsTable, 1, cell::kReceiptModeField, electronic ? 1 : 0);
}

int set_payment_type(classic_interface& ci, const std::string& type, std::int64_t hundredths)
{
    static const std::map<std::string, MoneySetter, std::less<>> setters = {
        {"0", &classic_interface::Set_Summ1},      {"cash", &classic_interface::Set_Summ1},
        {"1", &classic_interface::Set_Summ2},      {"electronically", &classic_interface::Set_Summ2},
        {"2", &classic_interface::Set_Summ14},     {"prepaid", &classic_interface::Set_Summ14},
        {"3", &classic_interface::Set_Summ15},     {"credit", &classic_interface::Set_Summ15},
        {"4", &classic_interface::Set_Summ16},     {"other", &classic_interface::Set_Summ16},
        {"5", &classic_interface::Set_Summ3},      {"6", &classic_interface::Set_Summ4},
        {"7", &classic_interface::Set_Summ5},      {"8", &classic_interface::Set_Summ6},
        {"9", &classic_interface::Set_Summ7}};
    const auto found = setters.find(type);
    if (found == setters.end())
        return 0;
    (ci.*found->second)(hundredths);
    return 1;
}

int set_tax_value(classic_interface& ci, const std::string& type, std::int64_t hundredths)
{
    static const std::map<std::string, MoneySetter, std::less<>> setters = {
        {"vat20", &classic_interface::Set_TaxValue1},  {"vat22", &classic_interface::Set_TaxValue1},
        {"vat10", &classic_interface::Set_TaxValue2},  {"vat120", &classic_interface::Set_TaxValue3},
        {"vat122", &classic_interface::Set_TaxValue3}, {"vat110", &classic_interface::Set_TaxValue4},
        {"vat0", &classic_interface::Set_TaxValue5},   {"none", &classic_interface::Set_TaxValue6},
        {"vat5", &classic_interface::Set_TaxValue7},   {"vat7", &classic_interface::Set_TaxValue8},
        {"vat105", &classic_interface::Set_TaxValue9}, {"vat107", &classic_interface::Set_TaxValue10}};
    const auto found = setters.find(type);
    if (found == setters.end())
        return 0;
    (ci.*found->second)(hundredths);
    return 1;
}

int set_correction_tax_value(classic_interface& ci, const std::string& type, std::int64_t hundredths)
{
    return set_tax_value(ci, type, hundredths);
}

void reset_check_arguments(classic_interface& ci)
{
    static const MoneySetter setters[] = {
        &classic_interface::Set_Summ1,      &classic_interface::Set_Summ2,      &classic_interface::Set_Summ3,
        &classic_interface::Set_Summ4,      &classic_interface::Set_Summ5,      &classic_interface::Set_Summ6,
        &classic_interface::Set_Summ7,      &classic_interface::Set_Summ8,      &classic_interface::Set_Summ9,
        &classic_interface::Set_Summ10,     &classic_interface::Set_Summ11,     &classic_interface::Set_Summ12,
        &classic_interface::Set_Summ13,     &classic_interface::Set_Summ14,     &classic_interface::Set_Summ15,
        &classic_interface::Set_Summ16,     &classic_interface::Set_Summ17,     &classic_interface::Set_Summ18,
        &classic_interface::Set_Summ19,     &classic_interface::Set_Summ20,     &classic_interface::Set_TaxValue,
        &classic_interface::Set_TaxValue1,  &classic_interface::Set_TaxValue2,  &classic_interface::Set_TaxValue3,
        &classic_interface::Set_TaxValue4,  &classic_interface::Set_TaxValue5,  &classic_interface::Set_TaxValue6,
        &classic_interface::Set_TaxValue7,  &classic_interface::Set_TaxValue8,  &classic_interface::Set_TaxValue9,
        &classic_interface::Set_TaxValue10};
    for (MoneySetter setter : setters)
        (ci.*setter)(0);
}

int send_tag(classic_interface& ci, const _FISCAL_TAG& tag, bool add)
{
    return writeTag(ci, tag, add, false);
}

int send_tag(classic_interface& ci, int tag, const std::string& value)
{
    if (value.empty())
        return 0;
    return writeTag(ci, _FISCAL_TAG{tag, value, {}}, false, false);
}

int send_position_tag(classic_interface& ci, const _FISCAL_TAG& tag, bool add)
{
    return writeTag(ci, tag, add, true);
}

int send_position_tag(classic_interface& ci, int tag, const std::string& value)
{
    if (value.empty())
        return 0;
    return writeTag(ci, _FISCAL_TAG{tag, value, {}}, false, true);
}

int tag_list_add(std::vector<_FISCAL_TAG>& list, int tag, const std::string& value)
{
    if (value.empty())
        return 0;
    list.push_back(_FISCAL_TAG{tag, value, {}});
    return 1;
}

void get_client_info(const json& obj, _FISCAL_TAG& block)
{
    startBlock(block, 1256);
    addTexts(block.children, obj,
             {{"clientInfo.name", 1227},
              {"clientInfo.vatin", 1228},
              {"clientInfo.birthDate", 1243},
              {"clientInfo.citizenship", 1244},
              {"clientInfo.identityDocumentCode", 1245},
              {"clientInfo.identityDocumentData", 1246},
              {"clientInfo.address", 1254}});
}

void get_agent_info(const json& obj, _FISCAL_TAG& block)
{
    startBlock(block, 1223);
    const json& agent = jsonAt(obj, "agentInfo");
    if (agent.is_null())
        return;
    auto& c = block.children;
    tag_list_add(c, 1044, getJsonAsString(agent, "payingAgent.operation"));
    addPhones(c, 1073, jsonAt(agent, "payingAgent.phones"));
    addPhones(c, 1074, jsonAt(agent, "receivePaymentsOperator.phones"));
    tag_list_add(c, 1026, getJsonAsString(agent, "moneyTransferOperator.name"));
    tag_list_add(c, 1005, getJsonAsString(agent, "moneyTransferOperator.address"));
    tag_list_add(c, 1016, getJsonAsString(agent, "moneyTransferOperator.vatin"));
    addPhones(c, 1075, jsonAt(agent, "moneyTransferOperator.phones"));
    const json& agents = jsonAt(agent, "agents");
    if (agents.is_array()) {
        for (const json& word : agents) {
            if (!word.is_string() || !is_agent_word(word.get<std::string>())) {
                jsonLogger().error("invalid agent");
                break;
            }
        }
    }
}

void get_supplier_info(const json& obj, _FISCAL_TAG& block)
{
    startBlock(block, 1224);
    const json& supplier = jsonAt(obj, "supplierInfo");
    if (supplier.is_null())
        return;
    addPhones(block.children, 1171, jsonAt(supplier, "phones"));
    tag_list_add(block.children, 1225, getJsonAsString(supplier, "name"));
}

void get_operation_info(const json& obj, _FISCAL_TAG& block)
{
    startBlock(block, 1270);
    const json& operation = jsonAt(obj, "operationInfo");
    if (operation.is_null())
        return;
    addTexts(block.children, operation, {{"id", 1271}, {"data", 1272}, {"dateTime", 1273}});
}

void get_industry_info(const json& obj, _FISCAL_TAG& block)
{
    startBlock(block, 1261);
    if (ffdVersion() < 12)
        return;
    addTexts(block.children, obj,
             {{"industryInfo.fois", 1262},
              {"industryInfo.date", 1263},
              {"industryInfo.number", 1264},
              {"industryInfo.industryAttribute", 1265}});
}

void get_payments_add_info(const json& obj, _FISCAL_TAG& block)
{
    startBlock(block, 1235);
    if (ffdVersion() < 12)
        return;
    addTexts(block.children, obj,
             {{"paymentsAddInfo.sum", 1082},
              {"paymentsAddInfo.paymentMethod", 1236},
              {"paymentsAddInfo.electronicallyId", 1237},
              {"paymentsAddInfo.electronicallyAddInfo", 1238}});
}

namespace {

// The numerator or the denominator of a fraction: decimal digits only
// (blanks around them allowed).
// The standard conversion would take "-1" as 2^64 - 1 and "1.5" as 1.
std::uint64_t fractionTerm(const std::string& term)
{
    const auto first = term.find_first_not_of(" \t\n\v\f\r");
    const auto last = term.find_last_not_of(" \t\n\v\f\r");
    std::uint64_t value = 0;
    if (first != std::string::npos) {
        const char* begin = term.data() + first;
        const char* end = term.data() + last + 1;
        const auto [stop, error] = std::from_chars(begin, end, value, 10);
        if (error == std::errc() && stop == end)
            return value;
    }
    throw std::invalid_argument("a term of the fractional amount is not a whole number: " + term);
}

} // namespace

bool set_fractional_amount(classic_interface& ci, const std::string& text)
{
    const auto parts = splitString(text, '/', false);
    if (parts.size() != 2)
        return false;
    const std::uint64_t numerator = fractionTerm(parts[0]);
    const std::uint64_t denominator = fractionTerm(parts[1]);
    ci.Set_Numerator(numerator);
    ci.Set_Denominator(denominator);
    ci.Set_DivisionalQuantity(true);
    return true;
}

int load_pix(classic_interface& ci, int firstLine, const std::string& base64, int width, int& lines)
{
    const std::vector<unsigned char> pixels = oxtools::Encodings::base64_decode(base64);
    lines = width > 0 ? static_cast<int>(pixels.size() / static_cast<std::size_t>(width)) : 0;
    if (firstLine + lines > kGraphicsLines)
        lines = std::max(0, kGraphicsLines - firstLine);
    const int bytesPerLine = width > 0 ? std::min((width + 7) / 8, kMaxLineBytes) : 0;
    const int linesPerBlock = bytesPerLine > 0 ? kBlockBytes / bytesPerLine : 0;
    int current = 1;
    for (;;) {
        ci.Set_FirstLineNumber(firstLine + current);
        ci.Set_LineLength(bytesPerLine);
        int first = current;
        int perBlock = linesPerBlock;
        bool last = false;
        int count = 0;
        const std::string hex = get_pix_block_data(pixels, first, perBlock, last, count, width, lines);
        if (hex.empty())
            return 0;
        ci.Set_LineDataHex(hex);
        ci.Set_LineNumber(count);
        ci.Set_GraphBufferType(1);
        const int result = ci.LoadGraphics512();
        if (result != 0)
            return result;
        current += count;
        if (last)
            return 0;
    }
}

int print_pix(classic_interface& ci, const std::string& base64, int width)
{
    int lines = 0;
    const int loaded = load_pix(ci, 0, base64, width, lines);
    if (loaded != 0)
        return loaded;
    ci.Set_FirstLineNumber(1);
    // The last line printed is the last line loaded.
    ci.Set_LastLineNumber(lines);
    return ci.PrintGraphics512();
}

} // namespace kkt_driver
