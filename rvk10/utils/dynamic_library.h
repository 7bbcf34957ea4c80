#pragma once

#include <string>
#include <vector>

#include "utils/encodings.h"
#include "utils/not_loaded_exception.h"
#include "utils/string_utils.h"

namespace Rvk10::Utils {

// A library loaded by file name at run time: the first candidate file name, tried in the
// given folders, by bare name and in the platform's default folder, that opens and whose
// functions bind. A library whose functions do not bind is closed again before the next
// candidate is tried. Logging (category "DL") unless silent().
class DynamicLibrary {
public:
    virtual ~DynamicLibrary();
    // Closes the library (the active name and path stay); the loader's result, or 0.
    virtual int unload();
    virtual bool isLoaded() const { return m_handle != nullptr; }
    // searchPaths: folders separated by ":"; an empty part stands for the bare name. Nothing
    // happens when a library is loaded already.
    virtual void load(const std::wstring &searchPaths);
    virtual void loadByDirectPath(const std::wstring &path);
    virtual std::wstring activeLibraryName() const { return m_name; }
    virtual std::wstring activeLibraryPath() const { return m_path; }
    virtual void loadMethods() = 0;
    virtual std::vector<std::wstring> libraryNames() const = 0;
    virtual bool silent() const { return false; }

    // The folders load() tries, in order (for the search path given).
    static std::vector<std::wstring> searchFolders(const std::wstring &searchPaths);

protected:
    bool tryLoadLibrary(const std::wstring &path);
    bool tryLoadMethods(const std::wstring &path);
    // "%ls - %ls": the path and the loader's last error text.
    std::wstring getLastErrorText(const std::wstring &path) const;

    template<typename Function>
    Function loadMethod(const std::string &name)
    {
        void *symbol = m_handle ? findSymbol(name) : nullptr;
        if (!symbol)
            throw NotLoadedException(m_candidate,
                                     StringUtils::format(L"symbol %ls not found", Encodings::to_wchar(name, Encodings::UTF8).c_str()));
        return reinterpret_cast<Function>(symbol);
    }

private:
    void *findSymbol(const std::string &name) const;
    void activate(const std::wstring &path);

    void *m_handle = nullptr;
    std::wstring m_name;
    std::wstring m_path;
    std::wstring m_candidate;
    std::wstring m_lastError;
};

}
