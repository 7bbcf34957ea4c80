#pragma once

#include <functional>
#include <json/value.h>
#include <memory>
#include <string>

namespace Rvk10::Scripts {
class Context;
}

namespace Rvk10::FiscalPrinter::Tasks {

// One JSON task: a method call or a scripted task. The task engine, which comes with the
// scripting layer, installs the factories of both kinds; without it no task can be made.
class Task {
public:
    using MethodCallFactory = std::function<Task *()>;
    using ScriptTaskFactory = std::function<Task *(Scripts::Context *context)>;

    virtual ~Task() = default;
    virtual void execute(void *handle) = 0;
    virtual void parse(const Json::Value &task, bool validateOnly) = 0;
    virtual std::wstring result() = 0;

    bool isShiftWasOpened() const { return m_shiftWasOpened; }
    bool isUserScript() const { return m_userScript; }

    static std::unique_ptr<Task> createMethodCall();
    static std::unique_ptr<Task> createScriptTask(Scripts::Context *context);
    static void setFactories(MethodCallFactory methodCall, ScriptTaskFactory scriptTask);

protected:
    void setShiftWasOpened(bool value) { m_shiftWasOpened = value; }
    void setUserScript(bool value) { m_userScript = value; }

private:
    bool m_shiftWasOpened = false;
    bool m_userScript = false;
};

}
