#include "dapi/FrCommands.h"

#include "dapi/CrptExchangeContext.h"
#include "dapi/CrptOnlineCheck.h"
#include "dapi/FrContext.h"
#include "messages/Localizer.h"
#include "printerprotocol/Decimal.h"
#include "printerprotocol/HaldenFiscalPrinter.h"
#include "printerprotocol/Tables.h"
#include "printerprotocol/tlv/TagInfo.h"
#include "printerprotocol/tlv/TlvValues.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include <functional>
#include <unordered_map>

namespace json = boost::json;

namespace oxdrv::dapi {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint64_t kMaxSum = (std::uint64_t{1} << 40) - 1;
constexpr std::uint64_t kMaxQuantity = (std::uint64_t{1} << 48) - 1;

[[noreturn]] void invalid(const char* key)
{
    throw OutOfRangeException(Localizer::getCommonMessage(FmtMessage::InvalidProperty, Localizer::currentLang(), key));
}

// The arguments of one command, each checked against its range.
class Args {
public:
    explicit Args(const json::object& o) : o_(o) {}

    bool has(const char* key) const { return o_.contains(key); }

    std::int64_t integer(const char* key, std::int64_t min, std::int64_t max, std::optional<std::int64_t> def = {}) const
    {
        const auto* v = o_.if_contains(key);
        if (!v) {
            if (def)
                return *def;
            invalid(key);
        }
        if (!v->is_int64() || v->as_int64() < min || v->as_int64() > max)
            invalid(key);
        return v->as_int64();
    }
    std::uint8_t byte(const char* key, std::optional<std::int64_t> def = {}) const
    {
        return static_cast<std::uint8_t>(integer(key, 0, 255, def));
    }
    std::uint16_t word(const char* key, std::optional<std::int64_t> def = {}) const
    {
        return static_cast<std::uint16_t>(integer(key, 0, 65535, def));
    }

    // A decimal amount at a scale: text or a JSON number.
    std::optional<std::int64_t> scaled(const char* key, int scale) const
    {
        const auto* v = o_.if_contains(key);
        if (!v)
            return std::nullopt;
        std::optional<std::int64_t> result;
        if (v->is_string())
            result = Decimal::fromText(std::string_view(v->as_string()), scale);
        else if (v->is_double())
            result = Decimal::fromDouble(v->as_double(), scale);
        else if (v->is_int64())
            result = Decimal::fromText(std::to_string(v->as_int64()), scale);
        if (!result)
            invalid(key);
        return result;
    }
    std::uint64_t sum(const char* key, std::optional<std::uint64_t> def = {}) const
    {
        const auto v = scaled(key, Decimal::kMoneyScale);
        if (!v) {
            if (def)
                return *def;
            invalid(key);
        }
        if (*v < 0 || static_cast<std::uint64_t>(*v) > kMaxSum)
            invalid(key);
        return static_cast<std::uint64_t>(*v);
    }
    std::uint64_t quantity(const char* key) const
    {
        const auto v = scaled(key, Decimal::kQuantityScale);
        if (!v || *v < 0 || static_cast<std::uint64_t>(*v) > kMaxQuantity)
            invalid(key);
        return static_cast<std::uint64_t>(*v);
    }
    std::string text(const char* key, std::optional<std::string> def = {}) const
    {
        const auto* v = o_.if_contains(key);
        if (!v) {
            if (def)
                return *def;
            invalid(key);
        }
        if (!v->is_string())
            invalid(key);
        return std::string(v->as_string());
    }
    Bytes hexBytes(const char* key, std::optional<Bytes> def = {}) const
    {
        if (!has(key) && def)
            return *def;
        return oxtools::Encodings::hex_to_data(text(key));
    }
    bool flag(const char* key, bool def) const
    {
        const auto* v = o_.if_contains(key);
        if (!v)
            return def;
        if (!v->is_bool())
            invalid(key);
        return v->as_bool();
    }
    const json::array& array(const char* key) const
    {
        const auto* v = o_.if_contains(key);
        if (!v || !v->is_array())
            invalid(key);
        return v->as_array();
    }
    const json::object& object(const char* key) const
    {
        const auto* v = o_.if_contains(key);
        if (!v || !v->is_object())
            invalid(key);
        return v->as_object();
    }

private:
    const json::object& o_;
};

struct Call {
    dapi_fr_context& context;
    HaldenFiscalPrinter& device;
    NativeFiscalPrinter& printer;
    const Args& args;
    json::object fields;
    int code = 0;

    // Runs a password command built with the current password.
    template <class Command, class... A>
    typename Command::Fields run(A&&... a)
    {
        device.nativePrinter();
        auto answer = printer.executeCommand<Command>(std::forward<A>(a)...);
        code = answer.resultCode;
        return answer;
    }
    // Runs a command built by the caller (the commands without a password).
    template <class Command>
    typename Command::Fields send(const Command& command)
    {
        device.nativePrinter();
        std::lock_guard lock(printer.protocol().mutex);
        auto answer = printer.protocol().execute(command);
        code = answer.resultCode;
        return answer;
    }
    void operatorNumber(const BaseOperatorNumberResponse& a) { fields["operatorNumber"] = a.operatorNumber; }
};

std::string utf8(const oxtools::cp1251_string& text)
{
    return oxtools::Encodings::cp1251_to_utf8(text);
}

std::string hexText(const Bytes& bytes)
{
    return oxtools::Encodings::data_to_hex(bytes, {false, false});
}

json::array dateArray(std::uint8_t a, std::uint8_t b, std::uint8_t c)
{
    return json::array{a, b, c};
}

// Uploads data in blocks of 64 bytes numbered from `first`; the code of the
// first refused block, or 0.
int upload(Call& c, UploadDataType type, std::uint8_t first, const Bytes& data)
{
    std::size_t block = first;
    for (std::size_t offset = 0; offset < data.size() || (offset == 0 && data.empty()); offset += UploadDataCommand::kBlockSize) {
        const std::size_t n = std::min(UploadDataCommand::kBlockSize, data.size() - offset);
        const auto a = c.run<UploadDataCommand>(type, static_cast<std::uint8_t>(block), Bytes(data.begin() + static_cast<std::ptrdiff_t>(offset), data.begin() + static_cast<std::ptrdiff_t>(offset + n)));
        if (a.resultCode != 0)
            return a.resultCode;
        c.operatorNumber(a);
        ++block;
        if (data.empty())
            break;
    }
    return 0;
}

// A TLV value for one tag from {"tag", and "text" | "number" | "sum" | "bytes" | "members"}.
std::unique_ptr<tlv::AbstractTLV> makeTlv(const json::object& spec)
{
    const Args a(spec);
    const auto tag = static_cast<std::uint16_t>(a.integer("tag", 1, 65535));
    if (a.has("text"))
        return tlv::StringTLV::make_taginfo_tlv(tag, a.text("text"));
    if (a.has("sum"))
        return std::make_unique<tlv::VlnTlv>(tag, a.sum("sum"));
    if (a.has("bytes"))
        return std::make_unique<tlv::ByteArrayTLV>(tag, a.hexBytes("bytes"));
    if (a.has("members")) {
        auto stlv = std::make_unique<tlv::Stlv>(tag);
        for (const auto& member : a.array("members")) {
            if (!member.is_object())
                invalid("members");
            stlv->add(makeTlv(member.as_object()));
        }
        return stlv;
    }
    const auto number = static_cast<std::uint64_t>(a.integer("number", 0, INT64_MAX));
    switch (tlv::TagInfo::getInfo(tag).kind) {
    case tlv::TagKind::Byte:
    case tlv::TagKind::Bits:
        return std::make_unique<tlv::UintTLV<unsigned char>>(tag, static_cast<unsigned char>(number));
    case tlv::TagKind::UInt16: return std::make_unique<tlv::UintTLV<unsigned short>>(tag, static_cast<unsigned short>(number));
    case tlv::TagKind::UnixTime: return std::make_unique<tlv::UnixTimeTLV>(tag, static_cast<unsigned int>(number));
    case tlv::TagKind::UInt32: return std::make_unique<tlv::UintTLV<unsigned int>>(tag, static_cast<unsigned int>(number));
    default: return std::make_unique<tlv::VlnTlv>(tag, number);
    }
}

// TLV bytes from "tlv" (hex) or "tags" (a list of tag objects).
Bytes tlvBytes(const Args& a, json::object& fields)
{
    if (a.has("tlv"))
        return a.hexBytes("tlv");
    Bytes out;
    json::array shown;
    for (const auto& tag : a.array("tags")) {
        if (!tag.is_object())
            invalid("tags");
        const auto value = makeTlv(tag.as_object());
        const Bytes one = tlv::TLVUtil::asByteArray(*value);
        out.insert(out.end(), one.begin(), one.end());
        shown.push_back(json::string(value->toString()));
    }
    fields["tags"] = std::move(shown);
    fields["tlv"] = hexText(out);
    return out;
}

struct Cell {
    std::uint8_t table;
    std::uint16_t row;
    std::uint8_t field;
};

Cell cellOf(const Args& a)
{
    return {a.byte("table"), a.word("row"), a.byte("field")};
}

using Handler = std::function<void(Call&)>;

const std::unordered_map<std::string_view, Handler>& handlers()
{
    static const std::unordered_map<std::string_view, Handler> table = {
        // ---- status and information ----
        {"short_status", [](Call& c) {
             const auto a = c.run<ReadShortStatusCommand>();
             c.operatorNumber(a);
             c.fields["ecrFlags"] = a.ecrFlags;
             c.fields["ecrMode"] = a.ecrMode;
             c.fields["ecrModeDescription"] = Localizer::deviceModeName(a.ecrMode, Localizer::currentLang());
             c.fields["ecrAdvancedMode"] = a.ecrAdvancedMode;
             c.fields["quantityOfOperations"] = a.quantityOfOperations;
             c.fields["batteryVoltage"] = a.batteryVoltage;
             c.fields["powerSourceVoltage"] = a.powerSourceVoltage;
             c.fields["lastPrintResult"] = a.lastPrintResult;
         }},
        {"long_status", [](Call& c) {
             const auto a = c.run<ReadLongStatusCommand>();
             c.operatorNumber(a);
             c.fields["ecrSoftVersion"] = a.ecrSoftVersion;
             c.fields["ecrBuild"] = a.ecrBuild;
             c.fields["ecrSoftDate"] = dateArray(a.ecrSoftDate.day, a.ecrSoftDate.month, a.ecrSoftDate.year);
             c.fields["openDocumentNumber"] = a.openDocumentNumber;
             c.fields["ecrMode"] = a.ecrMode;
             c.fields["ecrAdvancedMode"] = a.ecrAdvancedMode;
             c.fields["date"] = dateArray(a.date.day, a.date.month, a.date.year);
             c.fields["time"] = dateArray(a.time.hours, a.time.minutes, a.time.seconds);
             c.fields["serialNumber"] = a.serialNumber;
             c.fields["sessionNumber"] = a.sessionNumber;
             c.fields["inn"] = a.inn;
             c.fields["innEntered"] = a.inn != 0xFFFFFFFFFFFFull;
         }},
        {"printer_status", [](Call& c) {
             const auto a = c.run<ReadShortIBMPrinterStatusCommand>();
             c.operatorNumber(a);
             c.fields["printerState"] = a.printerState;
         }},
        {"device_model", [](Call& c) {
             const auto a = c.send(GetDeviceModelCommand());
             c.fields["majorType"] = a.majorType;
             c.fields["minorType"] = a.minorType;
             c.fields["majorProtocolVersion"] = a.majorProtocolVersion;
             c.fields["minorProtocolVersion"] = a.minorProtocolVersion;
             c.fields["model"] = a.model;
             c.fields["codePage"] = a.codePage;
             c.fields["description"] = utf8(a.description);
         }},
        {"model_params", [](Call& c) {
             const auto a = c.send(GetDeviceModelWideCommand(1));
             c.fields["flags"] = a.flags;
             c.fields["maxCmdLength"] = a.maxCmdLength;
             c.fields["FsTableNmb"] = a.FsTableNmb;
             c.fields["OfdTableNmb"] = a.OfdTableNmb;
         }},
        {"properties", [](Call& c) {
             const DeviceProperties& p = c.device.properties();
             c.fields["model"] = p.model;
             c.fields["modelType"] = DeviceProperties::modelType(p.model);
             c.fields["name"] = p.name;
             c.fields["flags"] = p.flags;
             c.fields["maxCmdLength"] = p.maxCmdLength;
             c.fields["fonts"] = p.fonts.size();
             c.fields["font1Width"] = p.font1Width;
             c.fields["FsTableNmb"] = p.FsTableNmb;
             c.fields["OfdTableNmb"] = p.OfdTableNmb;
             c.fields["UIN"] = p.UIN;
             c.fields["isUM"] = p.isUM;
         }},
        {"error_description", [](Call& c) {
             const auto a = c.send(GetErrorDescriptionCommand(c.args.byte("error")));
             c.fields["description"] = utf8(a.description);
         }},
        {"cash_register", [](Call& c) {
             const auto number = c.args.word("number");
             const auto a = c.run<CashRegisterRequestCommand>(number);
             c.operatorNumber(a);
             c.fields["value"] = static_cast<std::uint64_t>(a.value);
             c.fields["name"] = Localizer::cashRegisterName(number, Localizer::currentLang());
         }},
        {"wait_for_printing", [](Call& c) { c.code = c.device.waitForPrinting(); }},
        {"printing_now", [](Call& c) { c.fields["printing"] = c.device.isPrintingNow(); }},
        // ---- receipts, cash and sessions ----
        {"open_check", [](Call& c) { c.operatorNumber(c.run<OpenCheckCommand>(c.args.byte("type"))); }},
        {"item", [](Call& c) {
             const auto operation = c.args.integer("operation", 1, 4, 1);
             c.run<OperateV2Command>(static_cast<FsOperation>(operation), c.args.quantity("quantity"), c.args.sum("price"),
                                     c.args.sum("sum", kSumByRegister), c.args.sum("tax_value", kSumByRegister),
                                     c.args.byte("tax", 0), c.args.byte("department", 1),
                                     c.args.byte("payment_type_sign", 4), c.args.byte("payment_item_sign", 1),
                                     NativeFiscalPrinter::toDevice(c.args.text("name", "")));
         }},
        {"subtotal", [](Call& c) {
             const auto a = c.run<SubTotalCommand>();
             c.operatorNumber(a);
             c.fields["subTotal"] = static_cast<std::uint64_t>(a.subTotal);
         }},
        {"close_check", [](Call& c) {
             std::array<std::uint64_t, 16> sums{};
             std::array<std::uint64_t, 10> taxes{};
             if (c.args.has("payments")) {
                 const auto& payments = c.args.array("payments");
                 for (std::size_t i = 0; i < payments.size() && i < sums.size(); ++i) {
                     const json::object one{{"v", payments[i]}};
                     sums[i] = Args(one).sum("v");
                 }
             }
             if (c.args.has("taxes")) {
                 const auto& list = c.args.array("taxes");
                 for (std::size_t i = 0; i < list.size() && i < taxes.size(); ++i) {
                     const json::object one{{"v", list[i]}};
                     taxes[i] = Args(one).sum("v");
                 }
             }
             const auto a = c.run<CloseFsCheckExCommand>(sums, c.args.byte("rounding", 0), taxes, c.args.byte("tax_type", 1),
                                                         NativeFiscalPrinter::toDevice(c.args.text("text", "")),
                                                         c.args.flag("add_taxes", false));
             c.fields["change"] = static_cast<std::uint64_t>(a.change);
             c.fields["documentNumber"] = a.documentNumber;
             c.fields["fiscalSign"] = a.fiscalSign;
         }},
        {"cancel_check", [](Call& c) { c.operatorNumber(c.run<CancelCheckCommand>()); }},
        {"cash_in", [](Call& c) {
             const auto a = c.run<CashInCommand>(c.args.sum("sum"));
             c.operatorNumber(a);
             c.fields["documentNumber"] = a.documentNumber;
         }},
        {"cash_out", [](Call& c) {
             const auto a = c.run<CashOutCommand>(c.args.sum("sum"));
             c.operatorNumber(a);
             c.fields["documentNumber"] = a.documentNumber;
         }},
        {"open_session", [](Call& c) { c.operatorNumber(c.run<OpenSessionCommand>()); }},
        {"x_report", [](Call& c) { c.operatorNumber(c.run<XReportCommand>()); }},
        {"z_report", [](Call& c) { c.operatorNumber(c.run<ZReportCommand>()); }},
        // ---- fiscal storage ----
        {"fs_status", [](Call& c) {
             const auto a = c.run<GetFsStatusCommand>();
             c.fields["fnLifeState"] = a.fnLifeState;
             c.fields["fnCurrentDocument"] = a.fnCurrentDocument;
             c.fields["fnSessionState"] = a.fnSessionState;
             c.fields["fnWarningFlags"] = a.fnWarningFlags;
             c.fields["fnNumber"] = a.fnNumber;
             c.fields["documentNumber"] = a.documentNumber;
         }},
        {"fs_duration", [](Call& c) {
             const auto a = c.run<GetFsDurationCommand>();
             c.fields["expiryDate"] = dateArray(a.expiryDate.year, a.expiryDate.month, a.expiryDate.day);
             c.fields["freeRegistration"] = a.freeRegistration;
             c.fields["registrationNumber"] = a.registrationNumber;
         }},
        {"fs_version", [](Call& c) {
             const auto a = c.run<GetFsVersionInfoCommand>();
             c.fields["softVersion"] = a.softVersion;
             c.fields["softType"] = a.softType;
         }},
        {"fs_fiscal_results", [](Call& c) {
             const auto a = c.run<FsFiscalResultsCommand>();
             c.fields["inn"] = a.inn;
             c.fields["rnm"] = a.rnm;
             c.fields["taxType"] = a.taxType;
             c.fields["workMode"] = a.workMode;
             c.fields["isFfd12"] = a.isFfd12;
             c.fields["ofdInn"] = a.ofdInn;
             c.fields["documentNumber"] = a.documentNumber;
             c.fields["fiscalSign"] = a.fiscalSign;
         }},
        {"fs_reg_tag", [](Call& c) {
             const auto a = c.run<FsGetRegTagCommand>(c.args.byte("registration", 1), c.args.word("tag"));
             c.fields["tlv"] = hexText(a.tlv);
         }},
        {"fs_write_tlv", [](Call& c) {
             Bytes tlv = tlvBytes(c.args, c.fields);
             if (c.args.flag("upload", false)) {
                 c.code = upload(c, UploadDataType::Tlv, 0, tlv);
                 if (c.code == 0)
                     c.run<FsWriteUploadedTlvCommand>();
             } else {
                 c.run<FsDocTLVWriteCommand>(std::move(tlv));
             }
         }},
        {"fs_operation_tlv", [](Call& c) { c.run<FsOperationTLVWriteCommand>(tlvBytes(c.args, c.fields)); }},
        {"fs_buffer_data", [](Call& c) {
             const auto a = c.run<GetFsBufferDataCommand>();
             c.fields["dataSize"] = a.dataSize;
             c.fields["maxBlockSize"] = a.maxBlockSize;
         }},
        {"fs_session_params", [](Call& c) {
             const auto a = c.run<GetSessionParametrsCommand>();
             c.fields["fnSessionState"] = a.fnSessionState;
             c.fields["sessionNumber"] = a.sessionNumber;
             c.fields["receiptNumber"] = a.receiptNumber;
         }},
        {"fs_begin_open_session", [](Call& c) { c.run<FsBeginOpenSessionCommand>(); }},
        {"fs_begin_close_session", [](Call& c) { c.run<FsBeginCloseSessionCommand>(); }},
        {"fs_implementation", [](Call& c) {
             c.fields["implementation"] = oxtools::Encodings::cp866_to_utf8(c.run<FSImplementationCommand>().implementation);
         }},
        // ---- printing, tables, uploads ----
        {"print_line", [](Call& c) {
             c.operatorNumber(c.run<PrintBasicLineWithFontCommand>(c.args.byte("flags", 2), c.args.byte("font", 1),
                                                                   NativeFiscalPrinter::toDevice(c.args.text("text"))));
         }},
        {"feed", [](Call& c) { c.operatorNumber(c.run<FeedDocumentCommand>(c.args.byte("flags", 2), c.args.byte("lines", 1))); }},
        {"finish_document", [](Call& c) { c.operatorNumber(c.run<FinishDocumentCommand>(c.args.byte("mode", 0))); }},
        {"continue_print", [](Call& c) { c.operatorNumber(c.run<ContinuePrintCommand>()); }},
        {"font_params", [](Call& c) {
             const auto a = c.run<ReadFontParametrsCommand>(c.args.byte("font", 1));
             c.fields["printWidth"] = a.printWidth;
             c.fields["charWidth"] = a.charWidth;
             c.fields["charHeight"] = a.charHeight;
             c.fields["fontCount"] = a.fontCount;
         }},
        {"print_barcode", [](Call& c) {
             const std::optional<std::uint64_t> number = PrintBarcodeCommand::numberFromText(c.args.text("barcode"));
             if (!number)
                 invalid("barcode");
             c.operatorNumber(c.run<PrintBarcodeCommand>(*number));
         }},
        {"upload_data", [](Call& c) {
             const auto type = c.args.integer("type", 0, 1, 0) == 0 ? UploadDataType::Barcode2D : UploadDataType::Tlv;
             c.code = upload(c, type, c.args.byte("first_block", 0), c.args.hexBytes("data"));
         }},
        {"print_2d_barcode", [](Call& c) {
             const std::string data = c.args.text("data");
             const std::uint8_t first = c.args.byte("first_block", 0);
             c.code = upload(c, UploadDataType::Barcode2D, first, Bytes(data.begin(), data.end()));
             if (c.code != 0)
                 return;
             std::uint8_t params[5] = {};
             if (c.args.has("parameters")) {
                 const auto& list = c.args.array("parameters");
                 for (std::size_t i = 0; i < list.size() && i < 5; ++i)
                     params[i] = static_cast<std::uint8_t>(list[i].is_int64() ? list[i].as_int64() : 0);
             }
             const auto a = c.run<Print2DBarcodeCommand>(c.args.byte("type", 3), static_cast<std::uint16_t>(data.size()),
                                                         first, params, c.args.byte("alignment", 1));
             c.operatorNumber(a);
             c.fields["width"] = a.width;
             c.fields["height"] = a.height;
         }},
        {"load_graphics", [](Call& c) {
             c.operatorNumber(c.run<LoadGraphics512Command>(
                 c.args.byte("line_length"), c.args.word("first_line", 0), c.args.word("line_count"),
                 c.args.integer("buffer", 0, 1, 0) == 0 ? GraphicsBufferType::Buffer0 : GraphicsBufferType::Buffer1,
                 c.args.hexBytes("data")));
         }},
        {"print_graphics", [](Call& c) {
             c.operatorNumber(c.run<PrintGraphics512Command>(c.args.word("first_line", 0), c.args.word("last_line"),
                                                             c.args.byte("vert_scale", 1), c.args.byte("horiz_scale", 1),
                                                             c.args.byte("flags", 2)));
         }},
        {"read_table", [](Call& c) {
             const Tables& tables = c.device.tables();
             const auto [t, r, f] = cellOf(c.args);
             const FiscalPrinterTableField& field = tables.tableField(t, f);
             c.fields["name"] = field.name;
             c.fields["isNumber"] = field.isNumber();
             if (field.isNumber())
                 c.fields["value"] = tables.getTableFieldValue<unsigned long long>(t, r, f, DeviceContext::ExecModeAdmin);
             else
                 c.fields["value"] = tables.getTableFieldValue<std::string>(t, r, f, DeviceContext::ExecModeAdmin);
         }},
        {"write_table", [](Call& c) {
             const Tables& tables = c.device.tables();
             const auto [t, r, f] = cellOf(c.args);
             if (c.args.has("number"))
                 tables.setTableFieldValue(t, r, f, static_cast<std::uint64_t>(c.args.integer("number", 0, INT64_MAX)),
                                           DeviceContext::ExecModeAdmin);
             else
                 tables.setTableFieldValue(t, r, f, oxtools::Encodings::utf8_to_cp1251(c.args.text("text")),
                                           DeviceContext::ExecModeAdmin);
         }},
        {"table_structure", [](Call& c) {
             const FiscalPrinterTable t = c.device.tables().table(c.args.byte("table"));
             c.fields["name"] = t.name;
             c.fields["rowCount"] = t.rowCount;
             c.fields["fieldCount"] = t.fieldCount;
         }},
        {"field_structure", [](Call& c) {
             const auto& f = c.device.tables().tableField(c.args.byte("table"), c.args.byte("field"));
             c.fields["name"] = f.name;
             c.fields["type"] = f.type;
             c.fields["size"] = f.size;
             c.fields["min"] = f.min;
             c.fields["max"] = f.max;
         }},
        // ---- marking codes ----
        {"check_marking_code", [](Call& c) {
             const std::string code = c.args.text("code");
             const auto a = c.run<CheckMarkingItemCommand>(c.args.byte("item_status", 1), c.args.byte("mode", 0),
                                                           Bytes(code.begin(), code.end()), c.args.hexBytes("tlv", Bytes{}));
             c.fields["checkItemLocalResult"] = a.checkItemLocalResult;
             c.fields["checkItemLocalError"] = a.checkItemLocalError;
             c.fields["markingType2"] = a.markingType2;
             c.fields["kmServerErrorCode"] = a.kmServerErrorCode;
             c.fields["kmServerCheckingStatus"] = a.kmServerCheckingStatus;
             c.fields["serverTlv"] = hexText(a.serverTlv);
         }},
        {"accept_marking_code", [](Call& c) {
             c.fields["decisionResult"] = c.run<AcceptOrDeclineMarkingCodeCommand>(c.args.flag("accept", true)).decisionResult;
         }},
        {"assign_mark", [](Call& c) {
             const auto a = c.run<AssignMarkCommand>(NativeFiscalPrinter::toDevice(c.args.text("code")), c.args.flag("mco_su", false));
             c.fields["markingType"] = (a.markingType[0] << 8) | a.markingType[1];
             c.fields["markingTypeEx"] = a.markingTypeEx;
         }},
    };
    return table;
}

// The online check needs no register: it runs on the context's marking-service link.
json::object checkOnline(dapi_fr_context& context, const Args& args, int& code)
{
    if (args.has("crpt")) {
        const std::string config = json::serialize(args.object("crpt"));
        dapi_crpt_ctx_clear(context.crpt);
        context.crpt = dapi_crpt_ctx_make(&context, config.data(), config.size());
    }
    const OnlineCheckResult r = checkMarkingCodeOnline(&context, context.crpt, args.text("code"),
                                                       static_cast<long long>(args.sum("price", 0)));
    code = r.code;
    return json::object{{"sellable", r.code == 0}, {"reason", r.reason}, {"reasonText", r.text}, {"httpStatus", r.httpStatus}};
}

std::string answer(int code, const std::string& message, json::object fields)
{
    return json::serialize(json::object{{"code", code}, {"message", message}, {"fields", std::move(fields)}});
}

} // namespace

std::string runCommand(dapi_fr_context& context, std::string_view request)
{
    const MessagesLanguage lang = Localizer::currentLang();
    try {
        boost::system::error_code ec;
        const json::value value = json::parse(request, ec);
        if (ec || !value.is_object())
            invalid("request");
        const Args args(value.as_object());
        const std::string name = args.text("command");
        if (name == "check_marking_code_online") {
            int code = 0;
            json::object fields = checkOnline(context, args, code);
            const std::string message(fields.at("reasonText").as_string());
            return answer(code, message, std::move(fields));
        }
        const auto found = handlers().find(name);
        if (found == handlers().end())
            invalid("command");
        if (!context.device)
            return answer(errc::IoError, Localizer::getErrorMessage(errc::IoError, lang), {});
        HaldenFiscalPrinter& device = *context.device;
        Call call{context, device, *device.nativePrinter(), args, {}, 0};
        found->second(call);
        const std::string message =
            call.code == 0 ? Localizer::getErrorMessage(0, lang) : device.getErrorDescription(call.code);
        return answer(call.code, message, std::move(call.fields));
    } catch (const oxdrv::Exception& e) {
        return answer(e.code(), e.what(), {});
    } catch (const std::exception& e) {
        return answer(errc::Unknown, e.what(), {});
    }
}

} // namespace oxdrv::dapi
