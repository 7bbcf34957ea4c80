#include "utils/dynamic_library.h"

#include <algorithm>
#include <dlfcn.h>
#include <sys/stat.h>

#include "fiscal_printer/path.h"
#include "utils/logger.h"
#include "utils/os_utils.h"

namespace Rvk10::Utils {

namespace {
const char *const TAG = "DL";
}

DynamicLibrary::~DynamicLibrary()
{
    if (m_handle)
        ::dlclose(m_handle);
}

int DynamicLibrary::unload()
{
    if (!m_handle)
        return 0;
    const int result = ::dlclose(m_handle);
    m_handle = nullptr;
    return result;
}

void *DynamicLibrary::findSymbol(const std::string &name) const
{
    return ::dlsym(m_handle, name.c_str());
}

std::wstring DynamicLibrary::getLastErrorText(const std::wstring &path) const
{
    return StringUtils::format(L"%ls - %ls", path.c_str(), m_lastError.c_str());
}

bool DynamicLibrary::tryLoadLibrary(const std::wstring &path)
{
    const std::string file = Encodings::to_char(path, Encodings::UTF8);
    ::dlerror();
    m_handle = ::dlopen(file.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (m_handle)
        return true;
    const char *reason = ::dlerror();
    m_lastError = Encodings::to_wchar(reason ? reason : "", Encodings::UTF8);
    if (!silent()) {
        struct stat status {};
        const bool missing = !file.empty() && file[0] == '/' && ::stat(file.c_str(), &status) != 0;
        if (missing)
            Logger::instance()->warn(TAG, L"%ls", getLastErrorText(path).c_str());
        else
            Logger::instance()->error(TAG, L"%ls", getLastErrorText(path).c_str());
    }
    return false;
}

bool DynamicLibrary::tryLoadMethods(const std::wstring &path)
{
    m_candidate = path;
    try {
        loadMethods();
        return true;
    } catch (const Exception &e) {
        if (!silent())
            Logger::instance()->error(TAG, L"%ls - ошибка загрузки методов - %ls", path.c_str(), e.description().c_str());
        m_lastError = e.description();
        unload();
        return false;
    }
}

void DynamicLibrary::activate(const std::wstring &path)
{
    const filesystem::path file(Encodings::to_char(path, Encodings::UTF8));
    m_path = path.find(L'/') == std::wstring::npos ? std::wstring()
                                                   : Encodings::to_wchar(file.parent_path().str(), Encodings::UTF8);
    m_name = Encodings::to_wchar(file.filename(true), Encodings::UTF8);
}

std::vector<std::wstring> DynamicLibrary::searchFolders(const std::wstring &searchPaths)
{
    std::vector<std::wstring> folders = StringUtils::split(searchPaths, L":", true);
    if (folders.empty())
        folders.push_back(std::wstring());
    folders.push_back(Encodings::to_wchar(OSUtils::defaultLibraryPath().str(), Encodings::UTF8));
    const auto dropAdjacent = [&folders] {
        folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    };
    dropAdjacent();
    if (!searchPaths.empty()) {
        folders.push_back(std::wstring());
        dropAdjacent();
    }
    return folders;
}

void DynamicLibrary::load(const std::wstring &searchPaths)
{
    if (isLoaded())
        return;
    std::wstring candidate;
    for (const std::wstring &folder : searchFolders(searchPaths)) {
        for (const std::wstring &name : libraryNames()) {
            if (name.empty())
                continue;
            candidate = folder.empty() ? name : folder + L"/" + name;
            if (!silent())
                Logger::instance()->info(TAG, L"поиск библиотеки %ls", candidate.c_str());
            if (tryLoadLibrary(candidate) && tryLoadMethods(candidate)) {
                activate(candidate);
                if (!silent())
                    Logger::instance()->info(TAG, L"успешно подключено - %ls", m_name.c_str());
                return;
            }
        }
    }
    throw NotLoadedException(candidate, getLastErrorText(candidate));
}

void DynamicLibrary::loadByDirectPath(const std::wstring &path)
{
    if (isLoaded())
        return;
    if (!silent())
        Logger::instance()->info(TAG, L"поиск библиотеки %ls", path.c_str());
    if (!tryLoadLibrary(path) || !tryLoadMethods(path))
        throw NotLoadedException(path, getLastErrorText(path));
    activate(path);
    if (!silent())
        Logger::instance()->info(TAG, L"успешно подключено - %ls", m_name.c_str());
}

}
