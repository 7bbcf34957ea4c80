#pragma once

#include <cstdint>
#include <mutex>
#include <string>

namespace Rvk10::FiscalPrinter {

// The device state that a device implementation keeps for the local assistant service, which
// reads it from its own thread.
class AssistantCache {
public:
    AssistantCache() = default;
    AssistantCache(const AssistantCache &other);
    AssistantCache &operator=(const AssistantCache &other);

    struct State {
        std::wstring serialNumber;
        std::wstring macAddress;
        std::wstring firmware;
        int model = 0;
        std::wstring fnSerialNumber;
        bool connected = false;
        bool shiftOpened = false;
        bool receiptOpened = false;
        bool fiscal = false;
        bool fatal = false;
        // Reported to the assistant when the device knows them.
        std::wstring uin;
        bool fnFiscal = false;
        std::uint32_t fatalFlags = 0;
    };

    State state() const;
    // Writes the state and marks the register connected (until ecrDisconnect).
    void setState(const State &state);
    // The register is no longer connected.
    void ecrDisconnect();

private:
    mutable std::mutex m_mutex;
    State m_state;
};

}
