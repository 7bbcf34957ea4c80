#include "utils/dynamic_library.h"

#include <dlfcn.h>

#include "utils/logger.h"

namespace Rvk10::Utils {

DynamicLibrary::~DynamicLibrary()
{
    unload();
}

void DynamicLibrary::unload()
{
    if (m_handle)
        ::dlclose(m_handle);
    m_handle = nullptr;
}

void *DynamicLibrary::findSymbol(const std::string &name) const
{
    return ::dlsym(m_handle, name.c_str());
}

bool DynamicLibrary::tryFile(const std::wstring &name, const std::wstring &path)
{
    m_handle = ::dlopen(Encodings::to_char(path, Encodings::UTF8).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
        return false;
    const std::wstring previousName = m_name;
    m_name = name;
    try {
        loadMethods();
    } catch (const Exception &e) {
        if (!silent())
            Logger::instance()->error("DL", L"%ls - ошибка загрузки методов - %ls", path.c_str(), e.description().c_str());
        unload();
        m_name = previousName;
        return false;
    }
    m_path = path;
    return true;
}

void DynamicLibrary::load(const std::wstring &searchPaths)
{
    std::vector<std::wstring> folders = StringUtils::split(searchPaths, L":", false);
    folders.push_back(std::wstring());
    std::wstring lastPath;
    for (const std::wstring &folder : folders) {
        for (const std::wstring &name : libraryNames()) {
            lastPath = folder.empty() ? name : folder + L"/" + name;
            if (tryFile(name, lastPath))
                return;
        }
    }
    const char *reason = ::dlerror();
    throw NotLoadedException(lastPath, StringUtils::format(L"%ls - %ls", lastPath.c_str(),
                                                           Encodings::to_wchar(reason ? reason : "", Encodings::UTF8).c_str()));
}

void DynamicLibrary::loadByDirectPath(const std::wstring &path)
{
    const std::wstring name = StringUtils::split(path, L"/", false).empty() ? path : StringUtils::split(path, L"/", false).back();
    if (!tryFile(name, path)) {
        const char *reason = ::dlerror();
        throw NotLoadedException(path, Encodings::to_wchar(reason ? reason : "", Encodings::UTF8));
    }
}

}
