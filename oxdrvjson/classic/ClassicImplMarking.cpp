// Marking codes: the fiscal storage's check of a code (with the item's
// measure), the online check with the national marking service, binding a
// code to the item unless the online verdict bans it, accepting or declining.
#include "classic/ClassicImpl.h"

#include "classic/TypeInRange.h"
#include "printerprotocol/Decimal.h"
#include "printerprotocol/MarkingCommands.h"
#include "printerprotocol/Tables.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstring>

namespace kkt_driver {

using Impl = classic_interface::Impl;
using oxdrv::tlv::Bytes;

namespace {

constexpr std::size_t kMaxCodeLength = 255;
constexpr std::size_t kAnswerCapacity = 4096;
constexpr long long kCheckBudgetMs = 1500;
constexpr const char* kCheckTarget = "/api/v4/true-api/codes/check";

// Adds the encoded tag at the end, so several tags lie one after another in a single byte string.
void append(Bytes& out, const oxdrv::tlv::AbstractTLV& value)
{
    const Bytes bytes = oxdrv::tlv::TLVUtil::asByteArray(value);
    out.insert(out.end(), bytes.begin(), bytes.end());
}

} // namespace

// Clears all three outputs first, so nothing from an earlier check survives. serverInfoCount then
// tells how many of the fields the answer really held; -1 or empty data means that field was
// absent or not usable.
void Impl::applyServerInfo(const oxdrv::MarkingServerInfo& info)
{
    KMServerErrorCode.set(-1);
    KMServerCheckingStatus.set(-1);
    TLVData.set({});
    if (info.serverInfoCount >= 1)
        KMServerErrorCode.set(info.kmServerErrorCode);
    // The mask leaves out bit 0x20, so error codes 0 and 0x20 both let the status through, while
    // 0x21 leaves 1 and does not. The data below needs a code of exactly 0.
    if (info.serverInfoCount >= 2 && (info.kmServerErrorCode & ~0x20) == 0)
        KMServerCheckingStatus.set(info.kmServerCheckingStatus);
    if (info.serverInfoCount >= 3 && info.kmServerErrorCode == 0)
        TLVData.set(info.serverTlv);
}

// Checks the code in the fiscal storage and, with CrptCheck set, goes on to the online check. The
// arguments are validated before any command is sent. TLVData is input and output at once: its
// tags go out with the command and applyServerInfo then overwrites them, so they have to be set
// anew for each call.
void Impl::FNCheckItemBarcode()
{
    const std::string code = BarCode.get();
    if (code.size() > kMaxCodeLength)
        invalidArg("BarCode");
    const int status = ItemStatus.get();
    // Accepts 1 to 4 and 255; 0, 5 or 254 is refused.
    if (!((status >= 1 && status <= 4) || status == 255))
        invalidArg("ItemStatus");
    if (CheckItemMode.get() != 0)
        invalidArg("CheckItemMode");
    Bytes codeBytes(code.begin(), code.end());
    link();
    const auto a = run<oxdrv::CheckMarkingItemCommand>(oxdrv::byteInRange(ItemStatus, "ItemStatus"),
                                                       oxdrv::byteInRange(CheckItemMode, "CheckItemMode"),
                                                       std::move(codeBytes), TLVData.get());
    CheckItemLocalResult.set(a.checkItemLocalResult);
    CheckItemLocalError.set(a.checkItemLocalError);
    MarkingType2.set(a.markingType2);
    applyServerInfo(a);
    if (!CrptCheck.get())
        return;
    const std::string serial =
        device->tables().getFsTableTagValue(oxdrv::FSTableField::SerialNumber, oxdrv::DeviceContext::ExecModeAdmin);
    nlohmann::ordered_json request;
    request["codes"] = nlohmann::ordered_json::array({code});
    request["fiscalDriveNumber"] = serial;
    // The request replaces whatever InputStrJson held, because the online check reads its body
    // from there. Bytes that are not valid UTF-8 are replaced in the text instead of making dump()
    // throw.
    InputStrJson.set(request.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    FNCheckItemBarcodeCrpt();
}

// Builds the tags for the item's measure, then runs the plain check with them. Whatever the caller
// had put in TLVData is lost.
void Impl::FNCheckItemBarcode2()
{
    Bytes tags;
    // A MeasureUnit of 0 leaves out both the unit and the quantity.
    if (MeasureUnit.get() != 0) {
        append(tags, oxdrv::tlv::UintTLV<unsigned char>(2108, oxdrv::byteInRange(MeasureUnit, "MeasureUnit")));
        // An item sold in parts always goes out with quantity 1; its share is told by the fraction
        // below, and Quantity is not read.
        const double quantity = DivisionalQuantity.get()
            ? 1.0
            : oxdrv::to_FloatTypeInRange(Quantity.get(), 0, oxdrv::kMaxQuantity, "Quantity");
        // The quantity is sent as a whole number with 6 decimal places, so 1.5 becomes 1500000.
        const auto digits = oxdrv::Decimal::millionths(quantity);
        append(tags, oxdrv::tlv::FvlnTLV(1023, static_cast<std::uint64_t>(digits.value_or(0)), 6, quantity));
    }
    // Half a pack, Numerator 1 and Denominator 2, becomes tags 1293 and 1294 nested in tag 1291.
    // This does not depend on MeasureUnit.
    if (DivisionalQuantity.get()) {
        oxdrv::tlv::Stlv fraction(1291);
        fraction.add(std::make_unique<oxdrv::tlv::VlnTlv>(1293, Numerator.get()));
        fraction.add(std::make_unique<oxdrv::tlv::VlnTlv>(1294, Denominator.get()));
        append(tags, fraction);
    }
    TLVData.set(std::move(tags));
    FNCheckItemBarcode();
}

// Sends InputStrJson to the marking service, puts the answer in OutputStrJson and remembers it for
// each code of the request, where FNSendItemBarcode looks it up. It can be called directly or
// through FNCheckItemBarcode.
void Impl::FNCheckItemBarcodeCrpt()
{
    if (CrptToken.get().empty())
        invalidArg("CrptToken");
    if (InputStrJson.get().empty())
        invalidArg("InputStrJson");
    if (CrptCdnListUrl.get().empty())
        invalidArg("CrptCdnListUrl");
    nlohmann::json request;
    try {
        // Parsed before anything is sent, so malformed input fails as an argument error. The
        // service gets the original text; the parsed form serves to list the codes afterwards.
        request = nlohmann::json::parse(InputStrJson.get());
    } catch (const nlohmann::json::parse_error& e) {
        logger->error("InputStrJson invalid: {}", e.what());
        invalidArg("InputStrJson");
    }
    if (!request.is_object()) {
        logger->error("InputStrJson is not an object");
        invalidArg("InputStrJson");
    }
    // Made on first use and then kept. A changed token, list URL or certificate path takes effect
    // only once the context has been dropped, as Connect does.
    if (!crpt) {
        nlohmann::ordered_json config;
        config["token"] = CrptToken.get();
        config["cdn_list_uri"] = CrptCdnListUrl.get();
        config["ca_cert_path"] = CrptExchangeCaCertPath.get();
        const std::string text = config.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        crpt.reset(dapi_crpt_ctx_make(dapi.get(), text.data(), text.size()));
        if (!crpt)
            throw oxdrv::BadCommandResultException(oxdrv::errc::Unknown, "unable to create crpt exchange context");
    }
    // The library writes into this fixed buffer and reports the length separately; the string is
    // cut to that length, and never beyond the capacity, once the call has succeeded.
    std::string answer(kAnswerCapacity, '\0');
    std::size_t length = 0;
    unsigned status = 0;
    const long long budget = kCheckBudgetMs;
    const std::string& body = InputStrJson.get();
    const int result = dapi_crpt_exchange(crpt.get(), kCheckTarget, body.data(), body.size(), answer.data(), answer.size(),
                                          &length, &status, &budget);
    // The call's own result is judged first; the HTTP status is looked at only when the exchange
    // itself went through.
    if (result == DAPI_CRPT_INVALID_ARGUMENT)
        throw oxdrv::BadCommandResultException(oxdrv::errc::OutOfRange);
    if (result == DAPI_CRPT_IO_FAILURE)
        throw oxdrv::BadCommandResultException(oxdrv::errc::ServerConnectionFailed);
    if (result != DAPI_CRPT_OK)
        throw oxdrv::BadCommandResultException(oxdrv::errc::Unknown);
    if (status != 200)
        throw oxdrv::BadCommandResultException(oxdrv::errc::ServerConnectionFailed,
                                               fmt::format("bad http status: exptected {}, got {}.", 200, status));
    answer.resize(std::min(length, kAnswerCapacity));
    OutputStrJson.set(answer);

    // The exchange has succeeded by now and OutputStrJson is set, so problems from here on are
    // logged and not thrown. The codes concerned simply get no new remembered answer.
    const auto codes = request.find("codes");
    if (codes == request.end() || !codes->is_array()) {
        logger->warn("missing/invalid codes value in InputStrJson");
        return;
    }
    try {
        // Parsed only to make sure it is a JSON object; the interpreter is given the raw text.
        const auto parsed = nlohmann::json::parse(OutputStrJson.get());
        if (!parsed.is_object()) {
            logger->warn("invalid json returned by CRPT: {}", "OutputStrJson must be an object");
            return;
        }
    } catch (const nlohmann::json::parse_error& e) {
        logger->warn("invalid json returned by CRPT: {}", e.what());
        return;
    }
    const std::string& out = OutputStrJson.get();
    dapi_crpt_interpreter_context* made = dapi_crpt_interpreter_ctx_make(dapi.get(), out.data(), out.size());
    if (!made) {
        logger->warn("unable to make CRPT interpreter context");
        return;
    }
    // One answer covers all codes of the request, so their map entries share the interpreter. It
    // is cleared when the last entry holding it is replaced or removed.
    const std::shared_ptr<dapi_crpt_interpreter_context> interpreter(made, dapi_crpt_interpreter_context_deleter{});
    for (const auto& code : *codes) {
        if (!code.is_string()) {
            logger->warn("code is not string");
            continue;
        }
        // A later check of the same code replaces its earlier answer.
        codeCheckAnswers[code.get<std::string>()] = interpreter;
    }
}

// Maps the grounds 1 to 7 to -101 to -107, so ground 3 gives -103. Zero is no error, and any other
// value becomes Unknown.
int Impl::crpt_ban_reason_to_drv_error(long long ground)
{
    if (ground == 0)
        return oxdrv::errc::NoError;
    if (ground >= 1 && ground <= 7)
        return static_cast<int>(-100 - ground);
    return oxdrv::errc::Unknown;
}

// Binds the code in BarCode to the item. With CrptCheck set, a remembered online answer can stop
// it before any command reaches the register; a code without such an answer goes straight on.
void Impl::FNSendItemBarcode()
{
    const std::string code = BarCode.get();
    if (CrptCheck.get()) {
        const auto found = codeCheckAnswers.find(code);
        if (found != codeCheckAnswers.end()) {
            long long ground = -1;
            // The length ends at the first null byte, if the code has one.
            const std::size_t length = strnlen(code.data(), code.size());
            const int result =
                dapi_crpt_interpreter_is_item_is_sellable(found->second.get(), code.data(), length, Price.get(), &ground);
            // Only a clear verdict bans the sale: the interpreter call succeeded and named a
            // ground of at least 1.
            if (result == 0 && ground >= 1)
                throw oxdrv::BadCommandResultException(
                    crpt_ban_reason_to_drv_error(ground),
                    fmt::format("BarCode item can't be sold: {}",
                                dapi_crpt_interpreter_explain_ban_reason(found->second.get(), static_cast<int>(ground))));
        }
    }
    link();
    const auto a = link().assignMark(code, MCOSUSign.get());
    checkResult(a);
    // Two bytes, high one first: 1 and 2 give 258.
    MarkingType.set((a.markingType[0] << 8) | a.markingType[1]);
    MarkingTypeEx.set(a.markingTypeEx);
    // Without check data in the answer, the server properties keep the values of the earlier
    // check.
    if (a.hasCheckInfo)
        applyServerInfo(a);
}

// Accepting and declining are one command told apart by its flag: true accepts, false declines. A
// refusal by the register leaves as an exception from run().
void Impl::FNAcceptMarkingCode()
{
    run<oxdrv::AcceptOrDeclineMarkingCodeCommand>(true);
}

void Impl::FNAcceptMakringCode()
{
    run<oxdrv::AcceptOrDeclineMarkingCodeCommand>(true);
}

void Impl::FNDeclineMarkingCode()
{
    run<oxdrv::AcceptOrDeclineMarkingCodeCommand>(false);
}

} // namespace kkt_driver
