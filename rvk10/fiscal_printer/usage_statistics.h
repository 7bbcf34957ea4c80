#pragma once

#include <functional>

#include "fiscal_printer/monitoring_device_data.h"

namespace Rvk10::Utils::Threading {
class Routine;
}

namespace Rvk10::FiscalPrinter {

// Makes the routine that sends one usage report. The sender comes with the scripting and
// task layer, which installs its factory; without it no report is made.
class UsageStatistics {
public:
    using CollectorFactory = std::function<Utils::Threading::Routine *(const Monitoring::MonitoringDeviceData &)>;

    static void setCollectorFactory(CollectorFactory factory);
    // A new collector routine owned by the caller, or null.
    static Utils::Threading::Routine *createCollector(const Monitoring::MonitoringDeviceData &data);
};

}
