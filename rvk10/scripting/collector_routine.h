#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "fiscal_printer/monitoring_device_data.h"
#include "utils/routine.h"

namespace Rvk10::Web {
class WebClient;
}

namespace Rvk10::Monitoring {

// Sends one usage record of a register to the monitoring service, from a thread of its own
// ("MON", one pass). Nothing is sent unless the service's host and public key are configured
// (RVK10_STAT_HOST, RVK10_STAT_KEY). Every failure is silent. Only HTTPS is used: there is no
// plain-HTTP retry.
class CollectorRoutine : public Utils::Threading::Routine {
public:
    // The routine posts through the given client (owned), or the platform's one.
    explicit CollectorRoutine(const MonitoringDeviceData &data, Web::WebClient *client = nullptr);
    ~CollectorRoutine() override;

    void thread_routine() override;
    void cancel() override;

private:
    MonitoringDeviceData m_data;
    std::unique_ptr<Web::WebClient> m_client;
    std::atomic<bool> m_cancelled{false};
};

}
