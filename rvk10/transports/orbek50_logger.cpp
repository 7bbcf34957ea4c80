#include "transports/orbek50_logger.h"

#include "transports/transport_data_listener.h"
#include "utils/logger.h"
#include "utils/string_utils.h"
#include "utils/thread.h"

namespace Rvk10::FiscalPrinter::Orbek {

const char *const Orbek50Logger::TAG_DEBUG_INFO = "DeviceDebug";

Orbek50Logger::Orbek50Logger(OnTransportDataListener *listener, const std::wstring &name)
    : m_listener(listener), m_thread(Utils::Threading::Thread::create(this, "P50LOG")), m_name(name)
{
}

Orbek50Logger::~Orbek50Logger()
{
    stopThread();
}

bool Orbek50Logger::isStarted() const
{
    return !m_thread->isStopped();
}

void Orbek50Logger::start()
{
    m_thread->start(100, -1);
    if (m_listener)
        m_listener->onTransportDataReady(CHANNEL, {0x01});
    Logger::instance()->info(TAG_DEBUG_INFO, L"Start logger for (%ls)", m_name.c_str());
}

void Orbek50Logger::stopThread()
{
    if (!m_thread->isStopped()) {
        m_thread->stop();
        Logger::instance()->info(TAG_DEBUG_INFO, L"Stop logger for (%ls)", m_name.c_str());
    }
}

void Orbek50Logger::stop()
{
    stopThread();
}

void Orbek50Logger::onDataReceived(const std::vector<std::uint8_t> &chunk)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_queue.push_back(chunk);
}

void Orbek50Logger::onTransportReinit()
{
    stopThread();
    start();
}

void Orbek50Logger::thread_routine()
{
    if (m_stopped)
        return;
    std::lock_guard<std::mutex> guard(m_mutex);
    const std::wstring title = Utils::StringUtils::format(L"(%ls)", m_name.c_str());
    while (!m_queue.empty()) {
        const std::vector<std::uint8_t> &chunk = m_queue.front();
        log_dmp_info(TAG_DEBUG_INFO, title, chunk.data(), static_cast<int>(chunk.size()), -1);
        m_queue.pop_front();
    }
}

}
