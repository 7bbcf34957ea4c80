#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Rvk10::FiscalPrinter::Orbek {

// What a device gives the firmware updater: a description of the register for the update
// server, the update itself (run on the updater's thread) and the block of every other thread
// while it runs.
class IUpdaterBackend {
public:
    struct DeviceInfo {
        std::wstring deviceId;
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

    virtual bool fillDeviceInfo(DeviceInfo &info) = 0;
    virtual void forceUpdate() = 0;
    virtual void setUpdateTID(long tid) = 0;

protected:
    ~IUpdaterBackend() = default;
};

// The calls a device makes on its firmware updater during an online update, each keyed by the
// register's serial number.
class IUpdaterWorker {
public:
    virtual ~IUpdaterWorker() = default;
    virtual bool isNeedUpdateFW(const std::wstring &serial) = 0;
    virtual bool getFW(const std::wstring &serial, std::vector<std::uint8_t> &image) = 0;
    virtual void startUpdate(const std::wstring &serial) = 0;
    virtual void sendUpdateStatus(const std::wstring &serial, double fraction, const std::wstring &text) = 0;
    virtual void finishUpdate(bool failed, const std::wstring &serial, const std::wstring &message) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
};

}
