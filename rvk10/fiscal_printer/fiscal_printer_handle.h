#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fiscal_printer/fiscal_printer_error.h"
#include "fiscal_printer/settings.h"
#include "utils/close_count.h"
#include "utils/properties.h"

namespace Json {
class Value;
}

namespace Rvk10::Utils {
class Exception;
class Property;
namespace Threading {
class Thread;
class Routine;
}
}

namespace Rvk10::Scripts {
class Context;
}

namespace Rvk10::FiscalPrinter {

class AssistantRoutine;
class FiscalPrinter;
class FiscalPrinterHandle;

// Gives a lent script context back to its handle (which keeps it for the next request or
// destroys it); a context without a handle is destroyed.
struct ScriptContextReturn {
    FiscalPrinterHandle *handle = nullptr;
    void operator()(Scripts::Context *context) const;
};
using ScriptContextPtr = std::unique_ptr<Scripts::Context, ScriptContextReturn>;
class FiscalPrinterDetector;

// The object behind every handle of the C interface: the detector that opens the connection
// and builds the device implementation, the parameter sets of the current method call, the
// last error, the single settings, the uploaded scripts and the driver lock.
class FiscalPrinterHandle {
public:
    explicit FiscalPrinterHandle(bool assistantLinked);
    virtual ~FiscalPrinterHandle();
    FiscalPrinterHandle(const FiscalPrinterHandle &) = delete;
    FiscalPrinterHandle &operator=(const FiscalPrinterHandle &) = delete;

    // The handle object behind a C handle, when the registry holds it; null otherwise.
    static FiscalPrinterHandle *fromRegistered(void *handle);

    // One call of the C interface at a time on a handle: a call from another thread waits for
    // the one under way, so that neither the parameter sets nor the device are changed under
    // it. A call made from within a call on its thread (a task script's) goes on. Closing,
    // the error and the state queries do not wait (a close from another thread ends the call
    // under way).
    std::unique_lock<std::recursive_mutex> callLock() { return std::unique_lock<std::recursive_mutex>(m_callMutex); }

    void reset(const Settings &settings);
    void open();
    void close();
    // The handle is destroyed while calls are still inside: it closes, and an open that had
    // begun but not yet reached the register (one close() would not find) ends there instead
    // of waiting for it.
    void letGo();
    bool isOpened() const { return m_opened; }
    // The device implementation, held for as long as the caller keeps it (error 10 without a
    // detector).
    std::shared_ptr<FiscalPrinter> impl() const;
    // The device implementation held, or null without a detector or device.
    std::shared_ptr<FiscalPrinter> heldDevice() const;
    FiscalPrinterDetector *detector() const { return m_detector.get(); }

    // The last error; a close from another thread may store or reset it meanwhile.
    int errorCode() const
    {
        std::lock_guard<std::mutex> guard(m_errorMutex);
        return m_lastError.code();
    }
    std::wstring errorDescription() const
    {
        std::lock_guard<std::mutex> guard(m_errorMutex);
        return m_lastError.description();
    }
    // The device's recommendation when the error was kept, kept with it.
    std::wstring errorRecommendation() const
    {
        std::lock_guard<std::mutex> guard(m_errorMutex);
        return m_errorRecommendation;
    }
    void initError(const Utils::Exception &e);
    void initError(int code, const std::wstring &description);
    void resetError()
    {
        std::lock_guard<std::mutex> guard(m_errorMutex);
        m_lastError.init(0, std::wstring());
        m_errorRecommendation.clear();
    }

    void addInputProperty(Utils::Property *property) { m_inputParams.push_back(property); }
    void addUserProperty(Utils::Property *property) { m_userParams.push_back(property); }
    Utils::Properties &inputProperties() { return m_inputParams; }
    Utils::Properties &userProperties() { return m_userParams; }
    Utils::Properties &outputProperties() { return m_outputParams; }
    Utils::Property *getOutputProperty(int id);
    void resetInputProperties();
    void resetOutputProperties() { m_outputParams.reset(); }

    void beforeMethodExecute();
    void afterMethodExecute();

    void lockDriver(bool requireClosedShift, bool requireClosedDocument, bool rejectCallsWhileLocked);
    void unlockDriver();
    bool isLockDriver() const;

    static bool isCertification();

    // A script context for one request, with the handle's uploaded scripts: the context the
    // handle kept from its last request when that can serve again, else a new one. Null
    // without a script engine.
    ScriptContextPtr scriptContext(int flags);
    void returnScriptContext(Scripts::Context *context);
    void uploadJsonScript(const std::wstring &name, const std::wstring &text);
    void uploadLibraryScript(const std::wstring &name, const std::wstring &text);
    void uploadExecutableScript(const std::wstring &name, const std::wstring &text);
    void setSettingsScript(const std::wstring &text);

    // Parameter logging.
    void logInputProperties(const char *method);
    void logOutputProperties(const char *method);
    static std::wstring propertyNameAsString(int id);
    static std::wstring propertyLogValue(Utils::Property *property, const std::string &method);

    // Model lists for the settings screen.
    static Json::Value modelsMapping();
    static Json::Value orbekOnlyModelsMapping();
    static Json::Value modelsFor1CMapping();
    static Json::Value autoModelsMapping();

    // Single settings.
    std::wstring singleSetting(const std::wstring &name) const;
    void setSingleSetting(const std::wstring &name, const std::wstring &value);
    void fillSingleSettings();
    // The settings the single settings make; a number whose text is not a whole number is
    // error 9 (the handle is left as it was).
    Settings parsedSingleSettings() const;
    void applySingleSettings();

    // Usage statistics.
    void runStatSend();
    std::size_t statisticsRoutines() const;

    static const wchar_t *const VERSION;

private:
    // The device implementation's recommendation now (empty without a device).
    std::wstring deviceRecommendation() const;

    std::recursive_mutex m_callMutex;
    std::unique_ptr<FiscalPrinterDetector> m_detector;
    // A close() from another thread (during a call that sets settings, for one) uses the
    // detector under this lock, and the device is taken from it under it; reset() replaces it
    // under it.
    mutable std::mutex m_detectorMutex;
    // close() calls so far, counted under m_detectorMutex: an open marks the handle opened
    // under that lock only while no close came since it began.
    Utils::Threading::CloseCount m_closes;
    // The last error and the recommendation that came with it, read by any thread beside a call.
    FiscalPrinterError m_lastError;
    std::wstring m_errorRecommendation;
    mutable std::mutex m_errorMutex;
    Utils::Properties m_inputParams;
    Utils::Properties m_outputParams;
    Utils::Properties m_userParams;
    // Set and read by calls on any thread; the mutex guards the map alone.
    std::map<std::wstring, std::wstring> m_singleSettings;
    mutable std::mutex m_singleSettingsMutex;
    // Read by a method while another thread may close the handle.
    std::atomic<bool> m_opened{false};
    // Set once by letGo(), before its close.
    std::atomic<bool> m_letGo{false};
    std::map<std::wstring, std::string> m_jsonScripts;
    std::map<std::wstring, std::wstring> m_executableScripts;
    std::string m_settingsScript;
    std::map<std::wstring, std::string> m_libraryScripts;
    // The context kept between requests (ordinary flags only) and the scripts folder it was
    // made for; empty while lent.
    std::mutex m_contextMutex;
    std::unique_ptr<Scripts::Context> m_idleContext;
    std::wstring m_idleContextPath;
    std::vector<std::unique_ptr<Utils::Threading::Thread>> m_threads;
    std::vector<std::unique_ptr<Utils::Threading::Routine>> m_collectors;
    std::int64_t m_createdAt;
    mutable std::mutex m_routinesMutex;
    mutable std::mutex m_driverLockMutex;
    std::condition_variable m_driverLockChanged;
    bool m_driverLocked = false;
    std::atomic<int> m_runningMethods{0};
    bool m_rejectWhileLocked = false;
    std::unique_ptr<AssistantRoutine> m_assistant;
    // Whether the inputs of the call being logged name a secret device setting (its value is
    // masked in the inputs and in the outputs).
    bool m_secretSettingCall = false;
};

}
