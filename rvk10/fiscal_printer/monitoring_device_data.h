#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace Rvk10::Monitoring {

// The device's own settings as the usage statistics report them.
struct DeviceSettings {
    int ofdChannel = 0;
    int receiptLineLength = 0;
    bool autoCliche = false;
    bool markingEnabled = false;
    std::map<std::string, std::string> values;
    // What the usage record reports of the driver's own settings.
    int electronicallyCount = 0;
    bool mergeAll = false;
    bool mergeMarks = false;
    bool autoMeasurementUnit = false;
    bool autoTimeSync = false;
    bool nonFiscal = false;
    bool receiptSize = false;
};

// One usage report about a connected register.
struct MonitoringDeviceData {
    std::string serialNumber;
    int deviceModel = 0;
    int settingsModel = 0;
    int platform = 0;
    int channel = 0;  // 0 usb, 1 com_rs232, 2 com_usb, 3 com_bt, 4 tcp, 5 bt, 6 com_rdp, 7 remote
    std::int64_t createdAt = 0;
    DeviceSettings deviceSettings;
};

}
