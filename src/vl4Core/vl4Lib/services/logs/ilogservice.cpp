#include "services/logs/ilogservice.h"

#include <atomic>

namespace {
std::atomic<ILogService*> registeredSink{nullptr};
}

ILogService::~ILogService()
{
    ILogService* self = this;
    registeredSink.compare_exchange_strong(self, nullptr);
}

ILogService* ILogService::sink()
{
    return registeredSink.load();
}

void ILogService::registerSink(ILogService* service)
{
    registeredSink.store(service);
}
