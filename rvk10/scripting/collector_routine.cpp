#include "scripting/collector_routine.h"

#include "fiscal_printer/driver_environment.h"
#include "scripting/monitoring.h"
#include "utils/web_client.h"

namespace Rvk10::Monitoring {

CollectorRoutine::CollectorRoutine(const MonitoringDeviceData &data, Web::WebClient *client)
    : m_data(data), m_client(client ? client : Web::WebClient::create())
{
}

CollectorRoutine::~CollectorRoutine() = default;

void CollectorRoutine::thread_routine()
{
    const std::string host = FiscalPrinter::DriverEnvironment::statisticsHost();
    if (host.empty())
        return;
    bool ready = false;
    const std::string text = collect(m_data, ready);
    if (!ready || !m_client || !m_client->init())
        return;
    // A pass cancelled before its answer leaves the register due at the next opening.
    if (m_cancelled) {
        reset(m_data);
        return;
    }
    m_client->postJson(host, "/static", text, true);
    if (m_cancelled)
        reset(m_data);
}

void CollectorRoutine::cancel()
{
    m_cancelled = true;
    if (m_client)
        m_client->cancel();
}

}
