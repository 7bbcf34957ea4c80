#include "printerprotocol/BaseResponse.h"

#include "log/Log.h"

#include <spdlog/logger.h>

namespace oxdrv {

bool BaseResponse::fillFields(ByteStream& answer, std::uint16_t expectedCode, BaseResponse& out)
{
    std::uint8_t c = 0;
    answer >> c;
    bool match;
    if (c == 0xFF) {
        std::uint8_t b = 0;
        answer >> b;
        out.commandCode = static_cast<std::uint16_t>(0xFF00 + b);
        match = out.commandCode == expectedCode;
    } else {
        out.commandCode = c;
        match = out.commandCode == expectedCode;
    }
    if (match) {
        std::uint8_t error = 0;
        answer >> error;
        out.resultCode = error;
        return error == 0;
    }
    static const auto log = oxtools::getLog("fillFields");
    oxtools::setFunctionLogLevel(*log);
    log->error("expected command code {:02X}, got {:02X}", expectedCode, out.commandCode);
    out.resultCode = errc::ProtocolError;
    return false;
}

bool BaseOperatorNumberResponse::fillFields(ByteStream& answer, std::uint16_t expectedCode, BaseOperatorNumberResponse& out)
{
    if (!BaseResponse::fillFields(answer, expectedCode, out))
        return false;
    answer >> out.operatorNumber;
    return true;
}

bool BaseOperatorDocumentNumberResponse::fillFields(ByteStream& answer, std::uint16_t expectedCode,
                                                    BaseOperatorDocumentNumberResponse& out)
{
    if (!BaseOperatorNumberResponse::fillFields(answer, expectedCode, out))
        return false;
    answer >> out.documentNumber;
    return true;
}

} // namespace oxdrv
