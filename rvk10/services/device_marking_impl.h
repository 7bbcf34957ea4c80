#pragma once

#include <functional>

#include "services/marking_impl.h"
#include "services/orbek50_device.h"

namespace Rvk10::FiscalPrinter::Orbek {

// Marking-code validation by the register's firmware: every step is one fiscal command of
// group 55h, the exchange with the marking server included.
class DeviceMarkingImpl : public IMarkingImpl {
public:
    explicit DeviceMarkingImpl(IOrbek50Device *printer) : m_printer(printer) {}

    void beginValidation(std::uint32_t codeType, const Utils::CmdBuf &code, bool waitForResult, bool notSendToServer,
                         std::uint32_t keyOffset, std::uint32_t checkOffset, const std::vector<Utils::TLV> &tlvs,
                         std::uint32_t &validationResult, std::uint32_t &offlineError, int timeoutMs,
                         bool notFormRequest) override;
    void cancelValidation() override;
    void getValidationStatus(bool &ready, bool &requestSent, std::uint32_t &onlineError, std::uint32_t &onlineResult,
                             std::vector<Utils::TLV> &tlvs) override;
    void accept(std::uint32_t &onlineResult) override;
    void decline() override;
    bool checkValidationsReady() const override { return true; }
    void clearValidationResult() override;
    void endValidations() override {}
    void pingMarkingServer() override;
    void getMarkingServerStatus(bool &ready, std::uint32_t &errorCode, std::uint32_t &responseTimeMs) override;

    // Whether the register works autonomously (registration parameter 1002).
    bool isOfflineMode();
    // Asked before a ping: whether the network tunnel must first settle its version (then the
    // ping waits 300 ms).
    void setTunnelNeedsVersionCheck(std::function<bool()> check) { m_tunnelNeedsVersionCheck = std::move(check); }

private:
    IOrbek50Device::Fields query(char command, const IOrbek50Device::Fields &fields, int timeout = -1, int flags = 0);

    IOrbek50Device *m_printer;
    IOrbek50Device::Fields m_savedAnswer;
    std::function<bool()> m_tunnelNeedsVersionCheck;
};

// Whether a registration parameter of the register reads true.
bool registrationFlag(IOrbek50Device *printer, int tag);

}
