// The marking-code tasks: checking codes (and accepting them), beginning a
// check without accepting, accepting or declining the code checked last.
#include "classic/classic_interface.h"
#include "io/Encodings.h"
#include "json/Handlers.h"
#include "json/ReceiptArguments.h"
#include "json/futils.h"

#include <spdlog/logger.h>

#include <string>

namespace kkt_driver {

namespace {

json driverError(int code)
{
    return objectOf({{"driverError", objectOf({{"code", code}})}});
}

json markingRefused(const char* message)
{
    jsonLogger().error("{}", message);
    return driverError(kNoKey);
}

// The five bits of the marking server's check status; none without a status.
json serverCheckBits(int status)
{
    json bits = json::object();
    for (int bit = 0; bit < 5; ++bit)
        bits[numberText("markServerBit", bit)] = status >= 0 && ((status >> bit) & 1) != 0;
    return bits;
}

json acceptOrDecline(classic_interface& ci, const json& task, bool accept)
{
    if (auto refused = usePassword(ci, task))
        return *refused;
    if (const int r = accept ? ci.FNAcceptMarkingCode() : ci.FNDeclineMarkingCode(); r != 0)
        return errorResponse(r, "Marking code accept is failed");
    return objectOf({{"itemInfoCheckResult", serverCheckBits(0)}});
}

} // namespace

json validateMark(classic_interface& ci, const json& params, bool accept)
{
    const std::string imc = getJsonAsString(params, "imc");
    if (imc.empty())
        return markingRefused("imc is not defined");
    const auto code = oxtools::Encodings::base64_decode(imc);
    if (code.empty())
        return markingRefused("unable to decode imc from base64");
    ci.Set_BarCode(std::string(code.begin(), code.end()));
    const std::int32_t mode = getJsonAsInt32(params, "imcModeProcessing", -1);
    if (mode < 0)
        return markingRefused("imcModeProcessing is empty");
    ci.Set_CheckItemMode(mode);
    const std::string fraction = getJsonAsString(params, "itemFractionalAmount");
    if (fraction.empty())
        ci.Set_DivisionalQuantity(false);
    else if (!set_fractional_amount(ci, fraction))
        return markingRefused("invalid fractional amount");
    if (const int status = convert_estimated_status(getJsonAsString(params, "itemEstimatedStatus")); status > 0)
        ci.Set_ItemStatus(status);
    if (const std::int64_t quantity = getJsonAsInt64(params, "itemQuantity", -1); quantity >= 0)
        ci.Set_Quantity(static_cast<double>(quantity));
    if (const int unit = convert_measurement_unit(getJsonAsString(params, "itemUnits")); unit >= 0)
        ci.Set_MeasureUnit(unit);
    if (const int r = ci.FNCheckItemBarcode2(); r != 0)
        return driverError(r);
    json answer = driverError(0);
    if (accept) {
        if (const int r = ci.FNAcceptMakringCode(); r != 0) {
            answer["driverError"] = objectOf({{"code", r}});
            return answer;
        }
    }
    const int local = ci.Get_CheckItemLocalResult();
    answer["offlineValidation"] = objectOf({{"fmCheck", local == 1 || local == 2},
                                       {"fmCheckResult", local == 1},
                                       {"fmCheckErrorReason", numberText("markLocalError", ci.Get_CheckItemLocalError())}});
    json online = json::object();
    const int codeType = ci.Get_MarkingType2();
    if (codeType >= 0 && codeType <= 5)
        online["imcType"] = numberText("markCodeType", codeType);
    online["itemInfoCheckResult"] = serverCheckBits(ci.Get_KMServerCheckingStatus());
    answer["onlineValidation"] = std::move(online);
    return answer;
}

json validateMarks(classic_interface& ci, const json& task)
{
    json answer = json::array();
    const json& params = jsonAt(task, "params");
    if (params.is_array())
        for (const json& one : params)
            answer.push_back(validateMark(ci, one, true));
    return answer;
}

json beginValidateMark(classic_interface& ci, const json& task)
{
    const json& params = jsonAt(task, "params");
    if (params.is_null())
        return errorResponse(kNoKey, "No data provided");
    // The setting is a number: it is read as one, so that it can be put back.
    int kept = 0;
    bool keep = false;
    if (getJsonAsString(params, "notSendToServer") == "true") {
        keep = read_table_int(ci, cell::kOfdTable, 1, cell::kMarkingServerField, kept) == 0;
        write_table(ci, cell::kOfdTable, 1, cell::kMarkingServerField, 0);
    }
    json answer = validateMark(ci, params, false);
    if (keep)
        write_table(ci, cell::kOfdTable, 1, cell::kMarkingServerField, kept);
    return answer;
}

json acceptMarkingCode(classic_interface& ci, const json& task)
{
    return acceptOrDecline(ci, task, true);
}

json declineMarkingCode(classic_interface& ci, const json& task)
{
    return acceptOrDecline(ci, task, false);
}

} // namespace kkt_driver
