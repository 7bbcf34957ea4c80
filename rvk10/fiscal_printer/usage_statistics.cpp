#include "fiscal_printer/usage_statistics.h"

#include <mutex>

namespace Rvk10::FiscalPrinter {

namespace {

struct CollectorFactoryHolder {
    std::mutex mutex;
    UsageStatistics::CollectorFactory factory;
};

CollectorFactoryHolder &collectorFactory()
{
    static CollectorFactoryHolder holder;
    return holder;
}

}

void UsageStatistics::setCollectorFactory(CollectorFactory factory)
{
    auto &holder = collectorFactory();
    std::lock_guard<std::mutex> lock(holder.mutex);
    holder.factory = std::move(factory);
}

Utils::Threading::Routine *UsageStatistics::createCollector(const Monitoring::MonitoringDeviceData &data)
{
    auto &holder = collectorFactory();
    std::lock_guard<std::mutex> lock(holder.mutex);
    return holder.factory ? holder.factory(data) : nullptr;
}

}
