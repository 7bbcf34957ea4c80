#pragma once

#include <string>
#include <vector>

#include "utils/encodings.h"
#include "utils/not_loaded_exception.h"
#include "utils/string_utils.h"

namespace Rvk10::Utils {

// A library loaded by file name at run time: the first candidate file, in the given folders
// and the default search, that opens and whose functions bind.
class DynamicLibrary {
public:
    virtual ~DynamicLibrary();
    virtual void unload();
    virtual bool isLoaded() const { return m_handle != nullptr; }
    // searchPaths: folders separated by ":".
    virtual void load(const std::wstring &searchPaths);
    virtual void loadByDirectPath(const std::wstring &path);
    virtual std::wstring activeLibraryName() const { return m_name; }
    virtual std::wstring activeLibraryPath() const { return m_path; }
    virtual void loadMethods() = 0;
    virtual std::vector<std::wstring> libraryNames() const = 0;
    virtual bool silent() const { return false; }

protected:
    template<typename Function>
    Function loadMethod(const std::string &name)
    {
        void *symbol = m_handle ? findSymbol(name) : nullptr;
        if (!symbol)
            throw NotLoadedException(activeLibraryName(),
                                     StringUtils::format(L"symbol %ls not found", Encodings::to_wchar(name, Encodings::UTF8).c_str()));
        return reinterpret_cast<Function>(symbol);
    }

private:
    bool tryFile(const std::wstring &name, const std::wstring &path);
    void *findSymbol(const std::string &name) const;

    void *m_handle = nullptr;
    std::wstring m_name;
    std::wstring m_path;
};

}
