#pragma once

#include <duktape.h>
#include <json/value.h>
#include <map>
#include <memory>
#include <string>

#include "fiscal_printer/script_context.h"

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

    void callJsonScript(const std::wstring &type, const std::string &task, std::wstring &result, bool &userScript,
                        bool &shiftOpened) override;
    void callJsonScriptValidate(const std::wstring &type, const std::string &task, bool validateOnly) override;
    void execScript(const std::wstring &code, const std::wstring &params, std::wstring &result) override;
    void execScriptByID(const std::wstring &name, const std::wstring &params, std::wstring &result) override;
    void setSettingsScript(const std::string &utf8) override;
    void uploadJsonScript(const std::wstring &name, const std::string &utf8) override;
    void uploadExecutableScript(const std::wstring &name, const std::wstring &text) override;
    void uploadLibraryScript(const std::wstring &name, const std::string &utf8) override;
    void readSetting(unsigned id, Json::Value &value) override;
    void writeSetting(unsigned id, const Json::Value &value) override;
    void writeSettingDateTime(unsigned id, long seconds) override;

    // Drops the given number of values from the engine stack and throws error 503 (or the
    // given code) with the text.
    [[noreturn]] void throwEngineError(const std::wstring &text, int pop);
    [[noreturn]] void throwEngineError(int code, const std::wstring &text, int pop);

private:
    // The script of a task type: uploaded, a user file or built in.
    std::string findJsonScript(const std::wstring &type, bool logAlways, bool validateOnly, bool &userScript);
    void evaluate(const std::string &text);
    // Calls the global function with the task text decoded as JSON; leaves its answer on the
    // stack, or throws the engine error with the method's name.
    void callWithTask(const char *function, const std::string &task);
    // The JSON of the Result on top of the stack, popped; throws when it is none.
    Json::Value takeResult(const char *function);
    // The settings script evaluated and its global function pushed; throws when there is no
    // script or it lacks the function.
    void pushSettingsFunction(const char *function);
    // Calls the settings function pushed with its arguments; leaves its answer on the stack.
    void callSettingsFunction(const char *function, int arguments);
    // The answer of writeSetting on top of the stack, popped: a Result's error is thrown.
    void takeWriteAnswer();

    duk_context *m_ctx = nullptr;
    std::unique_ptr<JSDriver> m_driver;
    std::string m_scriptsPath;
    std::unique_ptr<char[]> m_scriptsPathText;
    std::map<std::wstring, std::string> m_jsonScripts;
    std::map<std::wstring, std::wstring> m_executableScripts;
    std::string m_settingsScript;
};

}
