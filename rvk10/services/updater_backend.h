#pragma once

#include <cstdint>
#include <string>

namespace Rvk10::FiscalPrinter::Updater {

// What the firmware updater asks of the device that owns it.
class IUpdaterBackend {
public:
    struct DeviceInfo {
        std::wstring deviceID;
        // The device's key at the update server and in the cache (its serial number).
        std::wstring id;
        int platform = 0;
        int model = 0;
        std::wstring name;
        std::wstring release;
        std::wstring app;
        std::wstring boot;
        std::wstring scripts;
        std::wstring controlUnitVersion;
    };

    virtual ~IUpdaterBackend() = default;
    // The device's identification; false when it cannot be asked (nothing is thrown).
    virtual bool fillDeviceInfo(DeviceInfo &info) = 0;
    // Updates from the cache now, on the calling thread; throws the driver error of a refusal.
    virtual void forceUpdate() = 0;
    // Marks the thread that updates (0 clears): the device refuses other threads meanwhile.
    virtual void setUpdateTID(std::uint64_t tid) = 0;
};

}
