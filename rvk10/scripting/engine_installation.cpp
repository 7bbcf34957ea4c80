// The scripting layer installs its engine and its task kinds into the driver core when the
// library is loaded.
#include "fiscal_printer/usage_statistics.h"
#include "scripting/collector_routine.h"
#include "scripting/duktape_context.h"
#include "scripting/method_call.h"
#include "scripting/script_task.h"

namespace Rvk10::Scripts {

namespace {

struct EngineInstallation {
    EngineInstallation()
    {
        Context::setFactory([](void *handle, const std::wstring &scriptsPath, int flags) -> Context * {
            return new DuktapeContext(handle, scriptsPath, flags);
        });
        FiscalPrinter::Tasks::Task::setFactories(
            [] { return new FiscalPrinter::Tasks::MethodCall(); },
            [](Context *context) { return new FiscalPrinter::Tasks::ScriptTask(context); });
        FiscalPrinter::UsageStatistics::setCollectorFactory(
            [](const Monitoring::MonitoringDeviceData &data) { return new Monitoring::CollectorRoutine(data); });
    }
};

const EngineInstallation installation;

}

}
