#pragma once

#include <cstdint>
#include <mutex>
#include <string>

namespace Rvk10::FiscalPrinter {

// What the local assistant service is told of the device, in the order it is reported.
struct AssistantCacheData {
    std::wstring serialNumber;    // "SerialNumber"
    std::wstring fnSerialNumber;  // "FnSerialNumber"
    std::wstring uin;             // "UIN"
    std::wstring mac;             // "MAC"
    std::wstring firmware;        // "Firmware"
    int realModel = 0;            // "Model"
    bool sessionOpened = false;   // "IsSessionOpened"
    bool receiptOpened = false;   // "IsReceiptOpened"
    bool fiscal = false;          // "IsFiscal"
    bool fnFiscal = false;        // "IsFnFiscal"
    std::uint32_t fatalFlags = 0; // "FatalErrorFlag"
};

// The device state that a device implementation keeps for the local assistant service, which
// reads it from its own thread. Each item is written alone, under the cache's lock, so that two
// writers never undo each other's items; every write also tells that the register is connected
// (whatever the device wrote, it learnt from a link to the register), until ecrDisconnect.
class AssistantCache {
public:
    AssistantCache() = default;
    AssistantCache(const AssistantCache &other);
    AssistantCache &operator=(const AssistantCache &other);

    void setSerialNumber(const std::wstring &value);
    void setFnSerialNumber(const std::wstring &value);
    void setUin(const std::wstring &value);
    void setMac(const std::wstring &value);
    void setFirmware(const std::wstring &value);
    void setRealModel(int value);
    void setSessionOpened(bool value);
    void setReceiptOpened(bool value);
    void setFiscal(bool value);
    void setFnFiscal(bool value);
    void setFatalFlags(std::uint32_t value);

    // The register is no longer connected (the handle's close).
    void ecrDisconnect();
    bool isEcrConnect() const;
    // A copy of the data, taken under the lock.
    AssistantCacheData data() const;

private:
    template <typename Value>
    void set(Value AssistantCacheData::*field, const Value &value);

    mutable std::mutex m_mutex;
    AssistantCacheData m_data;
    bool m_connected = false;
};

}
