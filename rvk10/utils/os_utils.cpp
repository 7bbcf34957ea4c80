#include "utils/os_utils.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <fstream>
#include <json/value.h>
#include <netinet/in.h>
#include <openssl/rand.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "utils/encodings.h"
#include "utils/logger.h"

namespace Rvk10::Utils::OSUtils {

namespace {

const char *const driverFolder = "suite10";

// A folder inside the documents folder, made with its parents when missing.
filesystem::path documentsSubfolder(const std::string &relative)
{
    const filesystem::path folder(documentsFilePath(relative));
    struct stat status {};
    if (::stat(folder.str().c_str(), &status) != 0)
        filesystem::create_directories(folder);
    return filesystem::path(relative);
}

std::string readSmallFile(const char *name)
{
    std::string text;
    if (FILE *file = std::fopen(name, "rb")) {
        char block[256];
        std::size_t n;
        while ((n = std::fread(block, 1, sizeof block, file)) > 0)
            text.append(block, n);
        std::fclose(file);
    }
    return text;
}

}

std::string documentsDirectory()
{
    if (const char *home = std::getenv("RVK10_HOME"); home && *home)
        return home;
    if (const char *data = std::getenv("XDG_DATA_HOME"); data && *data)
        return data;
    const char *home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/share";
}

std::string documentsFilePath(const std::string &name)
{
    if (!name.empty() && name[0] == '/')
        return name;
    std::string folder = documentsDirectory();
    if (!folder.empty() && folder.back() != '/')
        folder.push_back('/');
    return folder + name;
}

void mkdir_p(const char *name)
{
    const std::string folder = documentsFilePath(name ? name : "");
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0)
        ::mkdir(folder.c_str(), 0755);
}

filesystem::path getPath(const char *name)
{
    return filesystem::path(documentsFilePath(name ? name : ""));
}

filesystem::path homeDirectory()
{
    return filesystem::path(documentsFilePath(documentsSubfolder(driverFolder).str()));
}

filesystem::path logDirectory()
{
    return documentsSubfolder(std::string(driverFolder) + "/logs");
}

filesystem::path updaterCacheDirectory()
{
    return documentsSubfolder(std::string(driverFolder) + "/updater_cache");
}

filesystem::path tablesDirectory()
{
    return documentsSubfolder(std::string(driverFolder) + "/tables");
}

filesystem::path cacheDirectory()
{
    return documentsSubfolder(std::string(driverFolder) + "/cache");
}

filesystem::path picturesDirectory(const std::wstring &name)
{
    filesystem::path folder = documentsSubfolder(std::string(driverFolder) + "/pictures");
    if (!name.empty())
        folder = documentsSubfolder((folder / filesystem::path(name)).str());
    return filesystem::path(documentsFilePath(folder.str()));
}

filesystem::path configFile()
{
    return homeDirectory() / filesystem::path("rvk10_log.properties");
}

filesystem::path cacheFile(const std::wstring &name)
{
    const filesystem::path file = cacheDirectory() / filesystem::path(Encodings::to_char(name, Encodings::UTF8));
    return filesystem::path(documentsFilePath(file.str()));
}

filesystem::path scriptsParamsDirectory()
{
    return filesystem::path(documentsFilePath(documentsSubfolder((cacheDirectory() / filesystem::path("scripts")).str()).str()));
}

filesystem::path defaultLibraryPath()
{
    return filesystem::path(std::string());
}

filesystem::path scriptsPath()
{
    return filesystem::path(std::string());
}

bool replaceFileWhole(const std::string &path, std::initializer_list<std::string_view> parts)
{
    return replaceFileWholeTelling(path, parts) == FileReplace::Replaced;
}

FileReplace replaceFileWholeTelling(const std::string &path, std::initializer_list<std::string_view> parts,
                                    std::string *why)
{
    const std::string next = path + ".new";
    std::ofstream out(next, std::ios::binary | std::ios::trunc);
    if (!out) {
        if (why)
            *why = std::strerror(errno);
        return FileReplace::NotOpened;
    }
    errno = 0;
    for (const std::string_view part : parts)
        out.write(part.data(), static_cast<std::streamsize>(part.size()));
    out.close();
    if (!out) {
        if (why)
            *why = errno ? std::strerror(errno) : "the file was not written whole";
        std::remove(next.c_str());
        return FileReplace::NotWritten;
    }
    if (std::rename(next.c_str(), path.c_str()) == 0)
        return FileReplace::Replaced;
    // The file in its place cannot be replaced (a folder of that name, no rights to it).
    if (why)
        *why = std::strerror(errno);
    std::remove(next.c_str());
    return FileReplace::NotOpened;
}

bool isPathExists(const std::wstring &path)
{
    struct stat status {};
    return ::stat(Encodings::to_char(path, Encodings::UTF8).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::int64_t getFileLastWriteTime(const std::wstring &path)
{
    struct stat status {};
    if (::stat(Encodings::to_char(path, Encodings::UTF8).c_str(), &status) != 0)
        return 0;
    return static_cast<std::int64_t>(status.st_mtime);
}

std::vector<filesystem::path> listFiles(const filesystem::path &folder, const std::wstring &extension)
{
    std::vector<filesystem::path> result;
    DIR *directory = ::opendir(folder.str().c_str());
    if (!directory)
        return result;
    const std::string pattern = "*." + Encodings::to_char(extension, Encodings::UTF8);
    while (const dirent *entry = ::readdir(directory)) {
        if (::fnmatch(pattern.c_str(), entry->d_name, 0) == 0)
            result.emplace_back(std::string(entry->d_name));
    }
    ::closedir(directory);
    std::sort(result.begin(), result.end(),
              [](const filesystem::path &a, const filesystem::path &b) { return a.str() < b.str(); });
    return result;
}

std::wstring getEnv(const std::wstring &name)
{
    const char *value = std::getenv(Encodings::to_char(name, Encodings::UTF8).c_str());
    return value ? Encodings::to_wchar(value, Encodings::UTF8) : std::wstring();
}

void setEnv(const std::wstring &name, const std::wstring &value)
{
    ::setenv(Encodings::to_char(name, Encodings::UTF8).c_str(), Encodings::to_char(value, Encodings::UTF8).c_str(), 1);
}

AppInfo getAppInfo()
{
    AppInfo info;
    std::string path(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length > 0) {
        path.resize(static_cast<std::size_t>(length));
        info.applicationPath = Encodings::to_wchar(path, Encodings::UTF8);
        info.name = Encodings::to_wchar(filesystem::path(path).filename(true), Encodings::UTF8);
    }
    return info;
}

long getCurrentPID()
{
    return static_cast<long>(::getpid());
}

std::int64_t getCurrentTID()
{
    return static_cast<std::int64_t>(::pthread_self());
}

std::wstring generateUniqueString(void *)
{
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        FILE *random = std::fopen("/dev/urandom", "rb");
        if (!random || std::fread(bytes, 1, sizeof bytes, random) != sizeof bytes)
            std::memset(bytes, 0, sizeof bytes);
        if (random)
            std::fclose(random);
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    std::wstring text;
    static const wchar_t digits[] = L"0123456789ABCDEF";
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text.push_back(L'-');
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0F]);
    }
    return text;
}

std::wstring errorToString(long long code)
{
    char buffer[256] = {};
    const char *text = ::strerror_r(static_cast<int>(code), buffer, sizeof buffer);
    return Encodings::to_wchar(text ? text : buffer, Encodings::UTF8);
}

std::uint32_t stringToIPv4(const std::wstring &text, bool *ok)
{
    in_addr address {};
    const bool parsed = ::inet_aton(Encodings::to_char(text, Encodings::UTF8).c_str(), &address) != 0;
    if (ok)
        *ok = parsed;
    return parsed ? address.s_addr : 0;
}

std::wstring getDeviceInfo()
{
    struct utsname system {};
    if (::uname(&system) != 0)
        return std::wstring();
    return Encodings::to_wchar(system.machine, Encodings::UTF8);
}

namespace {

std::string architectureOf(const std::string &machine)
{
    if (machine == "x86_64" || machine == "amd64")
        return "x64";
    if (machine == "aarch64" || machine == "arm64")
        return "arm64";
    if (machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86")
        return "x86";
    if (machine.rfind("armv7", 0) == 0)
        return "arm-v7";
    if (machine.rfind("armv6", 0) == 0)
        return "arm-v6";
    if (machine.rfind("armv5", 0) == 0)
        return "arm-v5";
    if (machine.rfind("arm", 0) == 0)
        return "arm";
    return "unknown";
}

}

OSInfo getOSInfo()
{
    OSInfo info;
    struct utsname system {};
    if (::uname(&system) == 0) {
        info.type = system.sysname;
        info.arch = architectureOf(system.machine);
        info.version = system.release;
    } else {
        info.type = "Linux";
        info.arch = "unknown";
        info.version = "0.0.0";
    }
    return info;
}

BuildInfo getBuildInfo()
{
    BuildInfo info;
#if defined(__clang__)
    info.compiler = "clang " + std::to_string(__clang_major__) + "." + std::to_string(__clang_minor__) + "." +
                    std::to_string(__clang_patchlevel__);
#elif defined(__GNUC__)
    info.compiler = "gcc " + std::to_string(__GNUC__) + "." + std::to_string(__GNUC_MINOR__) + "." +
                    std::to_string(__GNUC_PATCHLEVEL__);
#else
    info.compiler = "unknown";
#endif
#if defined(__x86_64__)
    info.arch = "x64";
#elif defined(__aarch64__)
    info.arch = "arm64";
#elif defined(__i386__)
    info.arch = "x86";
#elif defined(__arm__)
    info.arch = "arm";
#else
    info.arch = "unknown";
#endif
    return info;
}

void logSystemInfo(const std::string &category)
{
    std::string version;
    struct utsname system {};
    if (::uname(&system) == 0)
        version = std::string(system.sysname) + " " + system.release + " " + system.version;
    const std::string release = readSmallFile("/etc/debian_version");
    if (!release.empty())
        version += " (Debian " + release.substr(0, release.find('\n')) + ")";
    Logger::instance()->info(category, L"Информация о системе");
    Logger::instance()->info(category, L"Версия ОС: %ls", Encodings::to_wchar(version, Encodings::UTF8).c_str());
    Logger::instance()->info(category, L"Устройство: %ls", getDeviceInfo().c_str());
    Logger::instance()->info(category, L"Библиотека собрана с помощью %ls",
                             Encodings::to_wchar(getBuildInfo().compiler, Encodings::UTF8).c_str());
}

std::vector<std::wstring> listExistedTTY()
{
    return {};
}

std::vector<std::wstring> doListExistedSerialPorts()
{
    return {};
}

Json::Value listExistedSerialPorts()
{
    return Json::Value();
}

Json::Value listSerialPorts()
{
    return Json::Value();
}

Json::Value listUSBDevices(const std::wstring &)
{
    return Json::Value();
}

}
