#pragma once

#include <cstdint>
#include <vector>

#include "utils/cmdbuf.h"
#include "utils/tlv.h"

namespace Rvk10::FiscalPrinter::Orbek {

// How a protocol 5.0 device validates marking codes: by the register's firmware
// (DeviceMarkingImpl) or by the driver itself against the fiscal storage and the marking
// server (DriverMarkingImpl). For one code the device calls beginValidation, then
// getValidationStatus until ready, then accept or decline.
class IMarkingImpl {
public:
    virtual ~IMarkingImpl() = default;

    virtual void beginValidation(std::uint32_t codeType, const Utils::CmdBuf &code, bool waitForResult,
                                 bool notSendToServer, std::uint32_t keyOffset, std::uint32_t checkOffset,
                                 const std::vector<Utils::TLV> &tlvs, std::uint32_t &validationResult,
                                 std::uint32_t &offlineError, int timeoutMs, bool notFormRequest) = 0;
    virtual void cancelValidation() = 0;
    virtual void getValidationStatus(bool &ready, bool &requestSent, std::uint32_t &onlineError,
                                     std::uint32_t &onlineResult, std::vector<Utils::TLV> &tlvs) = 0;
    virtual void accept(std::uint32_t &onlineResult) = 0;
    virtual void decline() = 0;
    virtual bool checkValidationsReady() const = 0;
    virtual void clearValidationResult() = 0;
    virtual void endValidations() = 0;
    virtual void pingMarkingServer() = 0;
    virtual void getMarkingServerStatus(bool &ready, std::uint32_t &errorCode, std::uint32_t &responseTimeMs) = 0;
};

}
