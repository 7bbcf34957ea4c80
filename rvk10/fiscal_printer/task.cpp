#include "fiscal_printer/task.h"

#include <mutex>

namespace Rvk10::FiscalPrinter::Tasks {

namespace {

struct TaskFactories {
    std::mutex mutex;
    Task::MethodCallFactory methodCall;
    Task::ScriptTaskFactory scriptTask;
};

TaskFactories &taskFactories()
{
    static TaskFactories factories;
    return factories;
}

}

std::unique_ptr<Task> Task::createMethodCall()
{
    auto &factories = taskFactories();
    std::lock_guard<std::mutex> lock(factories.mutex);
    return std::unique_ptr<Task>(factories.methodCall ? factories.methodCall() : nullptr);
}

std::unique_ptr<Task> Task::createScriptTask(Scripts::Context *context)
{
    auto &factories = taskFactories();
    std::lock_guard<std::mutex> lock(factories.mutex);
    return std::unique_ptr<Task>(factories.scriptTask ? factories.scriptTask(context) : nullptr);
}

void Task::setFactories(MethodCallFactory methodCall, ScriptTaskFactory scriptTask)
{
    auto &factories = taskFactories();
    std::lock_guard<std::mutex> lock(factories.mutex);
    factories.methodCall = std::move(methodCall);
    factories.scriptTask = std::move(scriptTask);
}

}
