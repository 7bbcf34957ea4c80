#include "utils/os_utils.h"

#include <cstdlib>
#include <dirent.h>
#include <fnmatch.h>
#include <json/value.h>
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

filesystem::path homeDirectory()
{
    return filesystem::path(documentsFilePath(documentsSubfolder(driverFolder).str()));
}

filesystem::path logDirectory()
{
    return documentsSubfolder(std::string(driverFolder) + "/logs");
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
    return result;
}

std::wstring getEnv(const std::wstring &name)
{
    const char *value = std::getenv(Encodings::to_char(name, Encodings::UTF8).c_str());
    return value ? Encodings::to_wchar(value, Encodings::UTF8) : std::wstring();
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

std::int64_t getCurrentTID()
{
    return static_cast<std::int64_t>(::pthread_self());
}

void logSystemInfo(const std::string &category)
{
    struct utsname system {};
    if (::uname(&system) == 0)
        Logger::instance()->info(category, L"ОС: %s %s %s", system.sysname, system.release, system.machine);
    const std::string release = readSmallFile("/etc/debian_version");
    if (!release.empty())
        Logger::instance()->info(category, L"Дистрибутив: Debian %s", release.substr(0, release.find('\n')).c_str());
    Logger::instance()->info(category, L"Сборка: GCC %d.%d, C++ %ld", __GNUC__, __GNUC_MINOR__, static_cast<long>(__cplusplus));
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
