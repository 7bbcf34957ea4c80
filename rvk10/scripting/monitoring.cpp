#include "scripting/monitoring.h"

#include <cstdlib>
#include <ctime>
#include <json/value.h>
#include <map>
#include <mutex>
#include <sodium.h>
#include <vector>

#include "fiscal_printer/driver_environment.h"
#include "fiscal_printer/fiscal_printer_handle.h"
#include "transports/base64.h"
#include "utils/encodings.h"
#include "utils/json_utils.h"
#include "utils/os_utils.h"
#include "utils/time_utils.h"

namespace Rvk10::Monitoring {

const char *const REQUEST_VERSION = "1.2";

namespace {

using Utils::Encodings::to_char;
using Utils::Encodings::UTF8;

const unsigned DRIVER_VERSION = 10100800;
const char *const DEVICE_NAME = "tavo10";

struct SendTimes {
    std::mutex mutex;
    std::map<std::string, std::int64_t> last;
};

SendTimes &sendTimes()
{
    static SendTimes times;
    return times;
}

std::string cacheKey(const MonitoringDeviceData &data)
{
    return data.serialNumber + "-" + std::to_string(data.platform);
}

std::string utf8Of(const std::wstring &text) { return to_char(text, UTF8); }

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string utcText(std::int64_t now)
{
    const std::time_t seconds = static_cast<std::time_t>(now);
    std::tm utc {};
    ::gmtime_r(&seconds, &utc);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
    return text;
}

}

bool checkDevicesCache(const MonitoringDeviceData &data, bool reset, std::int64_t now)
{
    SendTimes &times = sendTimes();
    const std::string key = cacheKey(data);
    std::lock_guard<std::mutex> lock(times.mutex);
    if (reset) {
        times.last.erase(key);
        return true;
    }
    const auto found = times.last.find(key);
    if (found == times.last.end() || std::llabs(now - found->second) >= REPORT_INTERVAL) {
        times.last[key] = now;
        return true;
    }
    return false;
}

void reset(const MonitoringDeviceData &data) { checkDevicesCache(data, true, Utils::TimeUtils::currentTime()); }

std::string tzOffset(long offsetSeconds)
{
    const char sign = offsetSeconds < -59 ? '-' : '+';
    const long minutes = std::labs(offsetSeconds) / 60;
    char text[24] = {}; // room for any long, so that nothing is ever cut
    std::snprintf(text, sizeof text, "%c%02ld%02ld", sign, minutes / 60, minutes % 60);
    return text;
}

std::string tzOffset() { return tzOffset(Utils::TimeUtils::tzOffset(false)); }

std::string channelToString(int channel)
{
    static const char *const names[] = {"usb", "com_rs232", "com_usb", "com_bt", "tcp", "bt", "com_rdp", "remote"};
    return channel >= 0 && channel < 8 ? names[channel] : "unknown";
}

std::string platformToString(int platform)
{
    switch (platform) {
    case 1: return "orbek-2.5";
    case 2: return "orbek-5.0";
    default: return "unknown";
    }
}

std::string usageRecord(const MonitoringDeviceData &data, std::int64_t now)
{
    Json::Value record(Json::objectValue);
    Json::Value &driver = record["driver"];
    driver["version"] = DRIVER_VERSION;
    driver["version_type"] = "r";
    driver["version_str"] = utf8Of(FiscalPrinter::FiscalPrinterHandle::VERSION);
    driver["settings_model"] = data.settingsModel;
    driver["uptime"] = static_cast<Json::Int64>(now - data.createdAt);
    const Utils::OSUtils::BuildInfo build = Utils::OSUtils::getBuildInfo();
    record["build"]["arch"] = build.arch;
    record["build"]["compiler"] = build.compiler;
    const Utils::OSUtils::OSInfo os = Utils::OSUtils::getOSInfo();
    Json::Value &system = record["os"];
    system["type"] = os.type;
    system["arch"] = os.arch;
    system["version"] = os.version;
    system["windows_type"] = os.windowsType;
    system["version_compat"] = os.versionCompat;
    system["kernel"] = os.kernel;
    system["tz"] = tzOffset();
    record["device"]["name"] = utf8Of(Utils::OSUtils::getDeviceInfo());
    const Utils::OSUtils::AppInfo app = Utils::OSUtils::getAppInfo();
    Json::Value &application = record["app"];
    application["id"] = utf8Of(app.bundleId);
    application["name"] = utf8Of(app.name);
    application["file_description"] = utf8Of(app.description);
    application["company_name"] = utf8Of(app.company);
    application["cmd"] = utf8Of(app.commandLine);
    application["version"] = utf8Of(app.version);
    application["exe"] = utf8Of(app.applicationPath);
    Json::Value &kkt = record["kkt"];
    kkt["sn"] = data.serialNumber;
    kkt["platform"] = platformToString(data.platform);
    kkt["model"] = data.deviceModel;
    kkt["channel"] = channelToString(data.channel);
    const DeviceSettings &settings = data.deviceSettings;
    Json::Value &reported = record["settings"];
    reported["electronically"] = settings.electronicallyCount;
    reported["merge_all"] = settings.mergeAll;
    reported["merge_marks"] = settings.mergeMarks;
    reported["auto_mu"] = settings.autoMeasurementUnit;
    reported["auto_time_sync"] = settings.autoTimeSync;
    reported["non_fiscal"] = settings.nonFiscal;
    reported["receipt_size"] = settings.receiptSize;
    for (const auto &[number, value] : settings.values)
        reported[number] = value;
    return Utils::JsonUtils::jsonToCStringFast(record);
}

std::string seal(const std::string &text, const PublicKey &key)
{
    const std::size_t padded = (text.size() / 128 + 1) * 128;
    std::vector<unsigned char> buffer(padded, 0);
    std::copy(text.begin(), text.end(), buffer.begin());
    std::string sealed(padded + crypto_box_SEALBYTES, '\0');
    if (crypto_box_seal(reinterpret_cast<unsigned char *>(sealed.data()), buffer.data(), buffer.size(), key.data()) != 0)
        return std::string();
    sodium_memzero(buffer.data(), buffer.size());
    return sealed;
}

bool configuredKey(PublicKey &key)
{
    const std::string text = FiscalPrinter::DriverEnvironment::statisticsKey();
    if (text.size() != 2 * key.size())
        return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const int high = hexDigit(text[2 * i]);
        const int low = hexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        key[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return true;
}

std::string collect(const MonitoringDeviceData &data, bool &ready)
{
    PublicKey key {};
    ready = false;
    if (!configuredKey(key))
        return std::string();
    return collect(data, ready, key, Utils::TimeUtils::currentTime());
}

std::string collect(const MonitoringDeviceData &data, bool &ready, const PublicKey &key, std::int64_t now)
{
    ready = false;
    const bool due = checkDevicesCache(data, false, now);
    const char *debug = std::getenv("KMV10_STAT_DEBUG");
    if (!due && (!debug || !*debug))
        return std::string();
    if (sodium_init() < 0)
        return std::string();
    const std::string sealed = seal(usageRecord(data, now), key);
    if (sealed.empty())
        return std::string();
    Json::Value envelope(Json::objectValue);
    envelope["request_ids"]["X-Orbek-Monitoring-KktSerialNumber"] = data.serialNumber;
    envelope["request_ids"]["X-Orbek-Monitoring-DeviceName"] = DEVICE_NAME;
    envelope["request_time"] = utcText(now);
    envelope["request_version"] = REQUEST_VERSION;
    envelope["request_data"]["encrypted"] =
        Utils::base64_encode(reinterpret_cast<const unsigned char *>(sealed.data()), static_cast<std::uint32_t>(sealed.size()));
    std::string text = Utils::JsonUtils::jsonToCStringFast(envelope);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    ready = true;
    return text;
}

}
