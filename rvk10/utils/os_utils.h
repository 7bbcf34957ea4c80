#pragma once

#include <cstdint>
#include <ctime>
#include <initializer_list>
#include <string>
#include <string_view>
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

// What the system says of itself: type, architecture, kernel, version, compatibility
// version, Windows type (the last three stay empty here).
struct OSInfo {
    std::string type;
    std::string arch;
    std::string kernel;
    std::string version;
    std::string versionCompat;
    std::string windowsType;
};

// The compiler and the target architecture of this build.
struct BuildInfo {
    std::string compiler;
    std::string arch;
};

// Makes the one folder documents/name when nothing exists there (parents are not made, a
// failure is not reported).
void mkdir_p(const char *name);
// documents/name.
filesystem::path getPath(const char *name);

filesystem::path homeDirectory();
filesystem::path logDirectory();
filesystem::path updaterCacheDirectory();
filesystem::path tablesDirectory();
filesystem::path cacheDirectory();
filesystem::path picturesDirectory(const std::wstring &name);
filesystem::path configFile();
filesystem::path cacheFile(const std::wstring &name);
filesystem::path scriptsParamsDirectory();

// Empty on this platform: the loader's own search and the built-in scripts.
filesystem::path defaultLibraryPath();
filesystem::path scriptsPath();

// True only for an existing directory.
bool isPathExists(const std::wstring &path);
// Writes the parts, in order, to a file beside `path` and puts it in the place of `path` once
// whole: a disk that fills up meanwhile leaves the old file as it was, not a file cut short.
// False (and no file beside it left) when the new file could not be written or put in place.
bool replaceFileWhole(const std::string &path, std::initializer_list<std::string_view> parts);
// replaceFileWhole, telling how it ended: the file could not be made or put in its place (the
// folder, the rights, a folder of its name), or it was made and not written whole (the disk
// filled); `why` takes the system's text.
enum class FileReplace { Replaced, NotOpened, NotWritten };
FileReplace replaceFileWholeTelling(const std::string &path, std::initializer_list<std::string_view> parts,
                                    std::string *why = nullptr);
std::int64_t getFileLastWriteTime(const std::wstring &path);
// The last components of the entries of folder matching "*." + extension, sorted.
std::vector<filesystem::path> listFiles(const filesystem::path &folder, const std::wstring &extension);
std::wstring getEnv(const std::wstring &name);
void setEnv(const std::wstring &name, const std::wstring &value);
AppInfo getAppInfo();
long getCurrentPID();
std::int64_t getCurrentTID();
// A fresh random UUID: 36 characters, upper-case hexadecimal digits in groups 8-4-4-4-12.
std::wstring generateUniqueString(void *unused = nullptr);
std::wstring errorToString(long long code);
// A dotted IPv4 address (inet_aton rules) in network byte order; *ok tells whether it was one.
std::uint32_t stringToIPv4(const std::wstring &text, bool *ok);
std::wstring getDeviceInfo();
OSInfo getOSInfo();
BuildInfo getBuildInfo();
void logSystemInfo(const std::string &category);

// Serial ports and USB devices: not listed by this edition (empty sets, JSON null).
std::vector<std::wstring> listExistedTTY();
std::vector<std::wstring> doListExistedSerialPorts();
Json::Value listExistedSerialPorts();
Json::Value listSerialPorts();
Json::Value listUSBDevices(const std::wstring &libraryPath);

}
