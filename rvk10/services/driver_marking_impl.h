#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "services/marking_impl.h"
#include "services/orbek50_device.h"
#include "utils/routine.h"

namespace Rvk10::Ports {
class TcpPort;
}
namespace Rvk10::Utils::Threading {
class Thread;
}

namespace Rvk10::FiscalPrinter::Orbek {

// Marking-code validation run by the driver (setting ValidateMarksWithFnmOnly): the fiscal
// storage checks the code and forms the request (commands B1h, B5h through the register),
// the driver carries it to the marking server over its own TCP connection, and the server's
// answer goes back to the storage (B6h). A request is sent at once by a one-shot worker
// ("FKM") when the caller waits for the result, else queued for the background sender ("TKM").
class DriverMarkingImpl : public IMarkingImpl, public Utils::Threading::Routine {
public:
    // The exchange settings of the marking server (register settings group 41, 71).
    struct ExchangeSettings {
        int retryCount = 0;
        int connectTimeoutMs = 5000;
        int readTimeoutMs = 5000;
        int retryPauseMs = 300;
    };
    // From the fields of the settings group; null (the read failed) or fewer than five fields
    // give the defaults.
    static ExchangeSettings exchangeSettingsOf(const IOrbek50Device::Fields *group);
    // The packet to the marking server: the 30-byte header and the body.
    static Utils::CmdBuf formPacket(const std::wstring &fnSerialNumber, const Utils::CmdBuf &body);

    DriverMarkingImpl(IOrbek50Device *printer, const std::wstring &serverAddress, int serverPort,
                      const std::wstring &fnSerialNumber, const ExchangeSettings &settings);
    ~DriverMarkingImpl() override;

    void beginValidation(std::uint32_t codeType, const Utils::CmdBuf &code, bool waitForResult, bool notSendToServer,
                         std::uint32_t keyOffset, std::uint32_t checkOffset, const std::vector<Utils::TLV> &tlvs,
                         std::uint32_t &validationResult, std::uint32_t &offlineError, int timeoutMs,
                         bool notFormRequest) override;
    void cancelValidation() override;
    void getValidationStatus(bool &ready, bool &requestSent, std::uint32_t &onlineError, std::uint32_t &onlineResult,
                             std::vector<Utils::TLV> &tlvs) override;
    void accept(std::uint32_t &onlineResult) override;
    void decline() override;
    bool checkValidationsReady() const override;
    void clearValidationResult() override;
    void endValidations() override;
    void pingMarkingServer() override {}
    void getMarkingServerStatus(bool &ready, std::uint32_t &errorCode, std::uint32_t &responseTimeMs) override;

    bool isOfflineMode();
    std::uint32_t state() const { return m_state; }
    const ExchangeSettings &exchangeSettings() const { return m_settings; }

    // The background sender, one run.
    void thread_routine() override;
    void cancel() override;

    class SendFuture;

private:
    struct QueueItem {
        Utils::CmdBuf packet;
        std::uint32_t sendState = 0;
    };

    void doGetStatus();
    void acceptOrDecline(bool accepted, std::uint32_t *onlineResult);

    IOrbek50Device *m_printer;
    std::vector<QueueItem> m_queue;
    mutable std::mutex m_queueMutex;
    std::unique_ptr<Utils::Threading::Thread> m_senderThread;
    std::wstring m_fnSerialNumber;
    std::unique_ptr<Ports::TcpPort> m_queuePort;
    std::unique_ptr<SendFuture> m_sendFuture;
    std::wstring m_serverAddress;
    int m_serverPort;
    std::uint32_t m_offlineResult = 0;
    ExchangeSettings m_settings;
    std::uint32_t m_state = 0;
    bool m_statusRead = false;
};

}
