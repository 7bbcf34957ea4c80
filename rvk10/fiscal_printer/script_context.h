#pragma once

#include <functional>
#include <string>

namespace Json {
class Value;
}

namespace Rvk10::Utils::Threading {
class CloseCount;
}

namespace Rvk10::Scripts {

// The JavaScript engine of one handle. The engine comes with the scripting layer, which
// installs its factory; without it no context can be made (create answers null) and the
// driver methods that need one fail with error 6.
//
// A handle keeps the context of its last request and lends it again (see
// FiscalPrinterHandle::scriptContext): the engine and the built-in modules it loaded are made
// once per handle, not once per request.
class Context {
public:
    enum Flags { Full = 0, NoDeviceSettings = 1 };
    using Factory = std::function<Context *(void *handle, const std::wstring &scriptsPath, int flags)>;

    virtual ~Context() = default;
    static Context *create(void *handle, const std::wstring &scriptsPath, int flags);
    static void setFactory(Factory factory);

    // A task is validated, then executed: the same value (the caller's, alive until its
    // execution returns) goes to both calls.
    virtual void callJsonScript(const std::wstring &type, const Json::Value &task, std::wstring &result,
                                bool &userScript, bool &shiftOpened) = 0;
    virtual void callJsonScriptValidate(const std::wstring &type, const Json::Value &task, bool validateOnly) = 0;
    virtual void execScript(const std::wstring &code, const std::wstring &params, std::wstring &result) = 0;
    virtual void execScriptByID(const std::wstring &name, const std::wstring &params, std::wstring &result) = 0;
    virtual void setSettingsScript(const std::string &utf8) = 0;
    virtual void uploadJsonScript(const std::wstring &name, const std::string &utf8) = 0;
    virtual void uploadExecutableScript(const std::wstring &name, const std::wstring &text) = 0;
    virtual void uploadLibraryScript(const std::wstring &name, const std::string &utf8) = 0;

    // Readies the context for another request of its handle: the globals the last scripts
    // left are gone and the uploaded scripts are dropped (the handle uploads its own again).
    // False when the context cannot serve another request and is to be destroyed: code other
    // than the built-in scripts ran in it, a failure left it, or the process's uploaded
    // modules changed since it loaded its own.
    virtual bool recycle() { return false; }

    // The processor time in milliseconds and the heap in MiB that one request's scripts may
    // spend (the handle's settings ScriptTimeLimit and ScriptHeapLimit); a script past either
    // ends with error 503 and a text naming the limit. Zero or less: the default.
    static constexpr int DEFAULT_TIME_LIMIT_MS = 30000;
    static constexpr int DEFAULT_HEAP_LIMIT_MIB = 256;
    virtual void setLimits(int timeMs, int heapMiB) {}
    // The time by the clock in milliseconds that one request's scripts may take, their waits
    // included (the setting ScriptRealTimeLimit; zero or less: the default), and the close
    // count of the handle: a script still running past the time, or when a close comes, ends
    // with error 503 naming the reason. A sleep of a script ends at either at once.
    static constexpr int DEFAULT_REAL_TIME_LIMIT_MS = 1800000;
    virtual void setRealTimeLimit(int realTimeMs, Utils::Threading::CloseCount *closes) {}

    // Device settings handled by the settings script (the uploaded one, else "settings.js" of
    // the scripts folder), by setting id; the time in seconds since 1970. An engine without
    // them answers "not supported".
    virtual Json::Value readSetting(unsigned id);
    virtual void writeSetting(unsigned id, const Json::Value &value);
    virtual void writeSettingDateTime(unsigned id, long seconds);
};

}
