#pragma once
// The online check of one marking code: the code-check request to the
// marking service and the verdict on its answer. The check passes only when
// the service answered in full, knows the code and allows its sale; every
// failure of the service is a failed check.

#include "dapi/dapi.h"
#include "printerprotocol/ErrorCode.h"

#include <string>

namespace oxdrv::dapi {

struct OnlineCheckResult {
    ErrorCode code = errc::CrptGeneral; // 0: may be sold
    long long reason = -1;              // the ground of prohibition (0 allowed, -1 no such code)
    unsigned httpStatus = 0;
    std::string text;
};

OnlineCheckResult checkMarkingCodeOnline(dapi_fr_context* parent, dapi_crpt_exchange_context* exchange,
                                         const std::string& code, long long price, std::size_t answerCapacity = 65536);

} // namespace oxdrv::dapi
