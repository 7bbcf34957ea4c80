#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "utils/routine.h"

namespace Json {
class Value;
}

namespace Rvk10::Ports {
class TcpPort;
}

namespace Rvk10::Utils::Threading {
class Thread;
}

namespace Rvk10::FiscalPrinter {

class FiscalPrinterHandle;

// The link of a handle to the local assistant service on 127.0.0.1: answers the assistant's
// JSON requests (driver and device state, environment, settings), lets it lock the driver,
// prints a QR code on request, and unlocks the driver when the assistant stops pinging or the
// link breaks. The service is not authenticated, so the link is off unless the integrator
// sets its port (RVK10_ASSISTANT_PORT); bit 1 of KMV10_AO_CONFIG keeps it off anyway, and a
// handle of the assistant itself never has one. Passwords in the settings it answers are
// masked.
class AssistantRoutine : public Utils::Threading::Routine {
public:
    AssistantRoutine(FiscalPrinterHandle *handle, bool assistantHandle);
    ~AssistantRoutine() override;
    AssistantRoutine(const AssistantRoutine &) = delete;
    AssistantRoutine &operator=(const AssistantRoutine &) = delete;

    // Whether the link runs for this handle.
    bool wanted() const { return m_wanted; }
    bool isRunning() const;

    void thread_routine() override;
    void cancel() override;

    // One request text to its answer text.
    std::string processRequest(const std::string &request);
    // Adds received bytes to the request buffer; true when it holds a complete request.
    bool isDataReady(const std::string &chunk);
    const std::string &requestBuffer() const { return m_buffer; }

    // The pause between two cycles and the ping time-out, shortened by tests.
    static void setTimings(int cycleMs, int pingTimeoutMs);

private:
    Json::Value getProtocolVersion();
    Json::Value getDriverStatus();
    Json::Value getEnvironmentVariables();
    Json::Value getDriverSettings();
    Json::Value getDeviceStatusVariables();
    Json::Value lockDevice(const Json::Value &request);
    Json::Value unlockDevice();
    Json::Value ping(const Json::Value &request);
    Json::Value printQr(const std::string &text);
    void watchdog();
    void closePort(bool log);

    FiscalPrinterHandle *m_handle;
    bool m_wanted = false;
    int m_port = 0;
    std::unique_ptr<Ports::TcpPort> m_tcp;
    std::unique_ptr<Utils::Threading::Thread> m_thread;
    std::string m_buffer;
    std::atomic<std::uint64_t> m_lastPing{0};
    std::atomic<bool> m_stopping{false};
};

}
