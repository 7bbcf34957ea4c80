#include "transports/tcp_worker.h"

#include <algorithm>

#include "transports/tcp_port.h"
#include "utils/logger.h"
#include "utils/string_utils.h"
#include "utils/thread.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {
const char *const TAG = "EthernetOverTransport";
}

TcpWorker::TcpWorker(int index, OnConnectionLostListener *listener)
    : m_index(index), m_port(Ports::TcpPort::create(false, "EthernetOverTransport.Ofd")),
      m_thread(Utils::Threading::Thread::create(this, "EOTTCP" + std::to_string(index + 1))), m_listener(listener)
{
}

TcpWorker::~TcpWorker()
{
    close();
}

void TcpWorker::open(const std::wstring &host, int port)
{
    clearBuffer();
    m_port->setHost(host);
    m_port->setPort(port);
    m_port->setWaitTimeouts(100, 100, 0);
    m_port->open();
    m_opened = true;
    m_closeRequested = false;
    m_thread->start(5, -1);
}

void TcpWorker::close()
{
    m_opened = false;
    m_closeRequested = true;
    // The reader notices the request within one read (100 ms); the port is closed after.
    m_thread->stop();
    m_port->close();
    clearBuffer();
}

std::vector<std::uint8_t> TcpWorker::read(std::size_t n)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    const std::size_t count = std::min(n, m_rxBuffer.size());
    std::vector<std::uint8_t> bytes(m_rxBuffer.begin(), m_rxBuffer.begin() + static_cast<std::ptrdiff_t>(count));
    m_rxBuffer.erase(m_rxBuffer.begin(), m_rxBuffer.begin() + static_cast<std::ptrdiff_t>(count));
    return bytes;
}

int TcpWorker::write(const std::vector<std::uint8_t> &bytes)
{
    if (!m_port->isOpened())
        return -1;
    if (Logger::instance()->isEnabled(Logger::Debug, TAG))
        log_dmp_debug(TAG, Utils::StringUtils::format(L"--> NET%d |", m_index + 1), bytes.data(),
                      static_cast<int>(bytes.size()), static_cast<int>(bytes.size()));
    if (m_port->write(bytes.data(), bytes.size()) < 0 && m_opened && m_listener)
        m_listener->onConnectionLost(m_index);
    return static_cast<int>(bytes.size());
}

bool TcpWorker::hasData()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return !m_rxBuffer.empty();
}

void TcpWorker::clearBuffer()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_rxBuffer.clear();
}

void TcpWorker::thread_routine()
{
    if (m_closeRequested) {
        m_thread->requestStop();
        return;
    }
    std::uint8_t chunk[128];
    const int n = m_port->read(chunk, sizeof chunk);
    if (n < 0) {
        m_thread->requestStop();
        if (m_opened && m_listener)
            m_listener->onConnectionLost(m_index);
    } else if (n > 0) {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_rxBuffer.insert(m_rxBuffer.end(), chunk, chunk + n);
        }
        if (Logger::instance()->isEnabled(Logger::Debug, TAG))
            log_dmp_debug(TAG, Utils::StringUtils::format(L"<-- NET%d |", m_index + 1), chunk, n, n);
    }
}

}
