#pragma once
// Answers of the register: every answer carries the result code and the
// command code the register echoed; the common extensions add the operator
// number and the document number.

#include "printerprotocol/ByteStream.h"

#include <cstdint>

namespace oxdrv {

struct BaseResponse {
    std::int32_t resultCode = -1;
    std::uint16_t commandCode = 0xFFFF;

    virtual ~BaseResponse() = default;

    // Reads the echoed code and the error byte; true when the code matches
    // and the register reports no error.
    static bool fillFields(ByteStream& answer, std::uint16_t expectedCode, BaseResponse& out);
};

struct BaseOperatorNumberResponse : BaseResponse {
    std::uint8_t operatorNumber = 0;
    static bool fillFields(ByteStream& answer, std::uint16_t expectedCode, BaseOperatorNumberResponse& out);
};

struct BaseOperatorDocumentNumberResponse : BaseOperatorNumberResponse {
    std::uint16_t documentNumber = 0;
    static bool fillFields(ByteStream& answer, std::uint16_t expectedCode, BaseOperatorDocumentNumberResponse& out);
};

} // namespace oxdrv
