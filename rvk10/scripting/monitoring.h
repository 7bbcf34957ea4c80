#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "fiscal_printer/monitoring_device_data.h"

namespace Rvk10::Monitoring {

// The usage record of a register, sealed for the monitoring service, and the process's
// memory of when each register was last reported (at most once every eight hours).

using PublicKey = std::array<unsigned char, 32>;

extern const char *const REQUEST_VERSION;
// A register is due again this many seconds after its last report.
constexpr std::int64_t REPORT_INTERVAL = 28801;

// The request body for the register, or an empty text with ready false when nothing is to be
// sent: the register was reported less than eight hours ago (unless KMV10_STAT_DEBUG is set),
// or no valid public key is configured (RVK10_STAT_KEY).
std::string collect(const MonitoringDeviceData &data, bool &ready);
// The same with the key and the current time given.
std::string collect(const MonitoringDeviceData &data, bool &ready, const PublicKey &key, std::int64_t now);

// Whether the register is due (and from now on counts as reported); reset forgets it.
bool checkDevicesCache(const MonitoringDeviceData &data, bool reset, std::int64_t now);
void reset(const MonitoringDeviceData &data);

// The usage record's plain text, compact JSON ending with a line feed.
std::string usageRecord(const MonitoringDeviceData &data, std::int64_t now);
// The text copied into a zero-filled buffer of the next multiple of 128 bytes above its
// length, sealed for the key.
std::string seal(const std::string &text, const PublicKey &key);

// The configured public key; false when it is missing or not 64 hexadecimal digits.
bool configuredKey(PublicKey &key);

// "+0300", "-0530" from an offset from UTC in seconds (above -60 s counts as positive).
std::string tzOffset(long offsetSeconds);
std::string tzOffset();
std::string channelToString(int channel);
std::string platformToString(int platform);

}
