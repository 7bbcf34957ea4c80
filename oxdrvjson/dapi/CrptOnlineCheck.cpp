#include "dapi/CrptOnlineCheck.h"

#include "dapi/CrptExchangeContext.h"
#include "dapi/CrptInterpreterContext.h"

#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include <memory>
#include <vector>

namespace oxdrv::dapi {

OnlineCheckResult checkMarkingCodeOnline(dapi_fr_context* parent, dapi_crpt_exchange_context* exchange,
                                         const std::string& code, long long price, std::size_t answerCapacity)
{
    OnlineCheckResult result;
    if (!exchange) {
        result.text = "no marking service context";
        return result;
    }
    boost::json::object request{{"codes", boost::json::array{boost::json::string(code)}}};
    if (exchange->fs_serial)
        request["fiscalDriveNumber"] = *exchange->fs_serial;
    const std::string body = boost::json::serialize(request);
    std::vector<char> answer(answerCapacity);
    std::size_t length = 0;
    const int rc = dapi_crpt_exchange(exchange, "/api/v4/true-api/codes/check", body.data(), body.size(), answer.data(),
                                      answer.size(), &length, &result.httpStatus, nullptr);
    if (rc != DAPI_CRPT_OK) {
        result.code = rc == DAPI_CRPT_IO_FAILURE ? errc::ServerConnectionFailed : errc::CrptGeneral;
        result.text = rc == DAPI_CRPT_ANSWER_TOO_LARGE ? "the service's answer does not fit the buffer"
                                                       : "the marking service did not answer";
        return result;
    }
    if (result.httpStatus != 200) {
        result.text = "the marking service answered HTTP " + std::to_string(result.httpStatus);
        return result;
    }
    std::unique_ptr<dapi_crpt_interpreter_context, decltype(&dapi_crpt_interpreter_ctx_clear)> interpreter(
        dapi_crpt_interpreter_ctx_make(parent, answer.data(), length), &dapi_crpt_interpreter_ctx_clear);
    if (!interpreter) {
        result.text = "the marking service's answer is not usable";
        return result;
    }
    dapi_crpt_interpreter_is_item_is_sellable(interpreter.get(), code.data(), code.size(), price, &result.reason);
    result.text = dapi_crpt_interpreter_explain_ban_reason(interpreter.get(), static_cast<int>(result.reason));
    if (result.reason == 0)
        result.code = errc::NoError;
    else if (result.reason > 0)
        result.code = static_cast<ErrorCode>(errc::CrptGeneral - result.reason);
    return result;
}

} // namespace oxdrv::dapi
