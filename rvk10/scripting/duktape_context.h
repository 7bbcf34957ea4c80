#pragma once

#include <duktape.h>
#include <json/value.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fiscal_printer/script_context.h"
#include "scripting/rvk_object.h"
#include "scripting/script_limits.h"

namespace Rvk10::Scripts {

class JSDriver;

// One JavaScript engine bound to one driver handle, for one request of the driver core: the
// JSON-task scripts, the executable scripts and the uploaded scripts of the handle.
class DuktapeContext : public Context {
public:
    DuktapeContext(void *handle, const std::wstring &scriptsPath, int flags);
    ~DuktapeContext() override;
    DuktapeContext(const DuktapeContext &) = delete;
    DuktapeContext &operator=(const DuktapeContext &) = delete;

    void callJsonScript(const std::wstring &type, const Json::Value &task, std::wstring &result, bool &userScript,
                        bool &shiftOpened) override;
    void callJsonScriptValidate(const std::wstring &type, const Json::Value &task, bool validateOnly) override;
    void execScript(const std::wstring &code, const std::wstring &params, std::wstring &result) override;
    void execScriptByID(const std::wstring &name, const std::wstring &params, std::wstring &result) override;
    void setSettingsScript(const std::string &utf8) override;
    void uploadJsonScript(const std::wstring &name, const std::string &utf8) override;
    void uploadExecutableScript(const std::wstring &name, const std::wstring &text) override;
    void uploadLibraryScript(const std::wstring &name, const std::string &utf8) override;
    bool recycle() override;
    void setLimits(int timeMs, int heapMiB) override;
    void setRealTimeLimit(int realTimeMs, Utils::Threading::CloseCount *closes) override;
    Json::Value readSetting(unsigned id) override;
    void writeSetting(unsigned id, const Json::Value &value) override;
    void writeSettingDateTime(unsigned id, long seconds) override;

    // How many engines the process has made (each is kept by its handle between requests).
    static unsigned long enginesCreated();

    // A global kept by the globals reset: its name's and, for a direct one (a data property
    // whose value reading it tells) holding an object or a text, its value's heap address.
    struct KeptGlobal {
        void *name = nullptr;
        void *value = nullptr;
    };

    // Drops the given number of values from the engine stack and throws error 503 (or the
    // given code) with the text.
    [[noreturn]] void throwEngineError(const std::wstring &text, int pop);
    [[noreturn]] void throwEngineError(int code, const std::wstring &text, int pop);

private:
    // The script of a task type: uploaded, a user file or built in.
    // builtIn tells whether it is the library's own.
    std::string findJsonScript(const std::wstring &type, bool logAlways, bool validateOnly, bool &userScript,
                               bool &builtIn);
    void evaluate(const std::string &text);
    void runJsonScript(const std::wstring &type, const Json::Value &task, std::wstring &result, bool &userScript,
                       bool &shiftOpened);
    void runExecutable(const std::wstring &code, const std::wstring &params, std::wstring &result);
    // Evaluates the settings script and pushes its function of the name.
    void pushSettingsFunction(const char *function);
    // Calls the settings function below its arguments; leaves the returned value.
    void callSettingsFunction(const char *function, int arguments);
    // The answer of writeSetting on top of the stack, popped: a Result's error is thrown.
    void finishWrite();
    void runExecutableByID(const std::wstring &name, const std::wstring &params, std::wstring &result);
    // What a call does with the task object: nothing more, keep it for the execution that
    // follows, or take the one kept by the validation before.
    enum class TaskHandOver { None, Keep, Kept };
    // Calls the global function with the task as a script value (and with the announcement
    // number after it when one is given); leaves its answer on the stack, or throws the engine
    // error with the method's name.
    void callWithTask(const char *function, const Json::Value &task, const double *announcement = nullptr,
                      TaskHandOver handOver = TaskHandOver::None);
    // Whether the task script evaluated last declares that its execution takes the task object
    // its validation checked (the global executeTakesValidatedTask is true).
    bool takesValidatedTask();
    // Forgets the task object kept for an execution.
    void dropValidatedTask();
    // The JSON of the Result on top of the stack, popped; throws when it is none.
    Json::Value takeResult(const char *function);
    // Removes the globals that scripts defined since the engine was set up and restores the
    // ones they replaced; false (and the engine is kept for this request only) when a
    // script made one that cannot be removed.
    void resetGlobals();
    // Reads the kept globals of the reset function on top of the stack into m_keptGlobals.
    void keepGlobalsToCompare();
    // Runs one operation of the context; an exception out of it leaves the engine usable
    // only for destruction.
    template <typename Operation> void guarded(Operation operation);
    // Throws the error a script answered in its Result.
    [[noreturn]] void failWithAnswer(int code, const std::wstring &description);

    // Whether this engine may serve another request, and the uploaded modules it saw.
    bool m_reusable = true;
    unsigned long m_modulesGeneration = 0;
    // The globals were reset for the task whose validation ran last, so its execution keeps
    // what the validation defined.
    bool m_taskPending = false;
    // Whether no code ran since the globals were last put back (a task after recycle() needs no
    // second reset).
    bool m_globalsFresh = false;
    bool m_answeredError = false;
    // The library's own task scripts are told what the engine knows of a task: validateTask
    // gets a number after the task when the execution of the same text follows if it passes,
    // and execute gets the same number when its task is that text, validated just before.
    // Foreign scripts get the task alone. The number (a new one for each validation), type and
    // task value of the validation so announced, until the execution takes them (the value is
    // only compared by its address, never read).
    bool m_executionAnnounced = false;
    double m_announcement = 0;
    std::wstring m_announcedType;
    const Json::Value *m_announcedTask = nullptr;
    // An announced execution of a library script that declares so gets the very object its
    // validation checked (kept in the heap stash meanwhile) instead of a fresh copy.
    bool m_taskKept = false;

    std::vector<KeptGlobal> m_keptGlobals;
    // What the scripts of one operation may spend, read by the heap's memory functions.
    ScriptLimits m_limits;
    // The heap's user data: its global Rvk and facade, and the limits.
    RvkHost m_host;
    duk_context *m_ctx = nullptr;
    std::unique_ptr<JSDriver> m_driver;
    std::string m_scriptsPath;
    std::unique_ptr<char[]> m_scriptsPathText;
    std::map<std::wstring, std::string> m_jsonScripts;
    std::map<std::wstring, std::wstring> m_executableScripts;
    std::string m_settingsScript;
};

}
