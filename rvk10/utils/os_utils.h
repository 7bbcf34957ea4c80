#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "fiscal_printer/path.h"

namespace Json {
class Value;
}

namespace Rvk10::Utils::OSUtils {

// What the host application tells about itself; this platform fills the name, the version
// and the path of the program.
struct AppInfo {
    std::wstring company;
    std::wstring name;
    std::wstring version;
    std::wstring bundleId;
    std::wstring commandLine;
    std::wstring applicationPath;
    std::wstring description;
    std::wstring copyright;
};

// The documents folder of the driver: $RVK10_HOME, else $XDG_DATA_HOME, else
// ~/.local/share; the driver's own folder "suite10" lies in it.
std::string documentsDirectory();
// A file name resolved against the documents folder (an absolute name is kept).
std::string documentsFilePath(const std::string &name);

filesystem::path homeDirectory();
filesystem::path logDirectory();
filesystem::path tablesDirectory();
filesystem::path cacheDirectory();
filesystem::path picturesDirectory(const std::wstring &name);
filesystem::path configFile();
filesystem::path cacheFile(const std::wstring &name);
filesystem::path scriptsParamsDirectory();

std::int64_t getFileLastWriteTime(const std::wstring &path);
std::vector<filesystem::path> listFiles(const filesystem::path &folder, const std::wstring &extension);
std::wstring getEnv(const std::wstring &name);
AppInfo getAppInfo();
std::int64_t getCurrentTID();
void logSystemInfo(const std::string &category);

// Serial ports and USB devices: not offered by this edition (JSON null).
Json::Value listExistedSerialPorts();
Json::Value listSerialPorts();
Json::Value listUSBDevices(const std::wstring &libraryPath);

}
