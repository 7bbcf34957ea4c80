#pragma once
// The register's dates and times as local Unix times: the fields the
// register gives replace those of the current local time, the others stay,
// and mktime normalises the result (daylight saving as on the register's date).

#include <cstdint>
#include <optional>

namespace oxdrv {

struct DeviceTimeFields {
    int yearSince2000 = 0;
    int month = 1;
    int day = 1;
    std::optional<int> hour, minute, second;
};

std::int64_t localDeviceTime(const DeviceTimeFields& fields);

} // namespace oxdrv
