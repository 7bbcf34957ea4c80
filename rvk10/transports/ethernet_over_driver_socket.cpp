#include "transports/ethernet_over_driver_socket.h"

#include "transports/ethernet_over_driver.h"
#include "utils/encodings.h"
#include "utils/exception.h"
#include "utils/logger.h"
#include "utils/thread.h"

namespace Rvk10::FiscalPrinter::Orbek {

EthernetOverDriverSocket::EthernetOverDriverSocket(int index, EthernetOverDriver *tunnel)
    : m_tunnel(tunnel), m_index(index),
      m_thread(Utils::Threading::Thread::create(this, "SOCK" + std::to_string(index))), m_worker(index, this)
{
    reset();
}

EthernetOverDriverSocket::~EthernetOverDriverSocket()
{
    stop();
}

void EthernetOverDriverSocket::send(std::uint8_t tag, const std::vector<std::uint8_t> &value)
{
    m_tunnel->send(E2U_TLV(static_cast<std::uint8_t>(tag | m_index), value));
}

void EthernetOverDriverSocket::reset()
{
    std::lock_guard<std::recursive_mutex> guard(m_dataMutex);
    m_port = 0;
    m_requestedSize = 0;
    m_connectRequested = false;
    clearLostPending();
    m_worker.close();
    m_buffering = false;
    // Data held back for a connection that is gone belongs to no later one.
    m_bufferedData.clear();
}

void EthernetOverDriverSocket::start()
{
    m_stopRequested = false;
    m_thread->start(5, -1);
}

void EthernetOverDriverSocket::stop()
{
    m_stopRequested = true;
    m_thread->stop();
    m_worker.close();
}

bool EthernetOverDriverSocket::isStarted() const
{
    return !m_thread->isStopped();
}

void EthernetOverDriverSocket::connect(const std::wstring &host)
{
    std::lock_guard<std::recursive_mutex> guard(m_dataMutex);
    m_host = host;
    m_connectRequested = true;
}

void EthernetOverDriverSocket::setWorkerPort(int port)
{
    std::lock_guard<std::recursive_mutex> guard(m_dataMutex);
    m_port = port;
}

void EthernetOverDriverSocket::close()
{
    std::lock_guard<std::recursive_mutex> guard(m_dataMutex);
    m_worker.close();
    clearLostPending();
}

void EthernetOverDriverSocket::clearLostPending()
{
    std::lock_guard<std::mutex> guard(m_connectionMutex);
    m_lostPending = false;
}

bool EthernetOverDriverSocket::lossWaiting()
{
    std::lock_guard<std::mutex> guard(m_connectionMutex);
    return m_lostPending;
}

std::size_t EthernetOverDriverSocket::heldBackBytes()
{
    std::lock_guard<std::recursive_mutex> guard(m_dataMutex);
    return m_bufferedData.size();
}

void EthernetOverDriverSocket::write(const std::vector<std::uint8_t> &bytes)
{
    std::lock_guard<std::recursive_mutex> guard(m_dataMutex);
    if (m_buffering) {
        m_bufferedData.insert(m_bufferedData.end(), bytes.begin(), bytes.end());
        return;
    }
    if (m_worker.write(bytes) == -1)
        send(E2U_TLV::U2E_TLV_RX_CONNECT_STATE, {0x00});
}

void EthernetOverDriverSocket::useBuffering(bool on)
{
    std::lock_guard<std::recursive_mutex> guard(m_dataMutex);
    if (!on && !m_bufferedData.empty()) {
        if (m_worker.write(m_bufferedData) == -1)
            send(E2U_TLV::U2E_TLV_RX_CONNECT_STATE, {0x00});
        m_bufferedData.clear();
    }
    m_buffering = on;
}

E2U_TLV EthernetOverDriverSocket::setTxPacketSize(int size)
{
    std::lock_guard<std::recursive_mutex> guard(m_dataMutex);
    m_requestedSize = size;
    const std::vector<std::uint8_t> bytes = m_worker.read(static_cast<std::size_t>(std::max(size, 0)));
    if (bytes.empty())
        return E2U_TLV();
    m_requestedSize = 0;
    return E2U_TLV(static_cast<std::uint8_t>(E2U_TLV::U2E_TLV_RX_DATA | m_index), bytes);
}

void EthernetOverDriverSocket::onConnectionLost(int)
{
    std::lock_guard<std::mutex> guard(m_connectionMutex);
    if (!m_worker.hasData()) {
        send(E2U_TLV::U2E_TLV_RX_CONNECT_STATE, {0x00});
        m_lostPending = false;
    } else {
        m_lostPending = true;
    }
}

void EthernetOverDriverSocket::thread_routine()
{
    if (m_stopRequested) {
        m_thread->requestStop();
        return;
    }
    try {
        std::wstring host;
        int port = 0;
        bool connect = false;
        {
            std::lock_guard<std::recursive_mutex> guard(m_dataMutex);
            connect = m_connectRequested;
            host = m_host;
            port = m_port;
            if (connect) {
                m_worker.close();
                m_connectRequested = false;
                clearLostPending();
            }
        }
        if (connect) {
            if (!m_tunnel->isAllowed(host, port)) {
                Logger::instance()->error(EthernetOverDriver::TAG,
                                          L"[Сокет %d] Подключение к %ls:%d отклонено: адрес не разрешён настройками",
                                          m_index, host.c_str(), port);
                send(E2U_TLV::U2E_TLV_RX_CONNECT_STATE, {0x00});
            } else {
                Logger::instance()->info(EthernetOverDriver::TAG, L"[Сокет %d] Подключение к %ls:%d...", m_index, host.c_str(), port);
                try {
                    m_worker.open(host, port);
                    Logger::instance()->info(EthernetOverDriver::TAG, L"[Сокет %d] Успешно подключено к %ls:%d", m_index,
                                             host.c_str(), port);
                    send(E2U_TLV::U2E_TLV_RX_CONNECT_STATE, {0x01});
                } catch (...) {
                    Logger::instance()->error(EthernetOverDriver::TAG, L"[Сокет %d] Ошибка подключения к %ls:%d", m_index,
                                              host.c_str(), port);
                    send(E2U_TLV::U2E_TLV_RX_CONNECT_STATE, {0x00});
                }
            }
        }
        {
            std::lock_guard<std::recursive_mutex> guard(m_dataMutex);
            if (m_requestedSize > 0) {
                const std::vector<std::uint8_t> bytes = m_worker.read(static_cast<std::size_t>(m_requestedSize));
                if (!bytes.empty()) {
                    send(E2U_TLV::U2E_TLV_RX_DATA, bytes);
                    m_requestedSize = 0;
                }
            }
        }
        bool lost = false;
        {
            std::lock_guard<std::mutex> guard(m_connectionMutex);
            if (!m_worker.hasData() && m_lostPending) {
                send(E2U_TLV::U2E_TLV_RX_CONNECT_STATE, {0x00});
                m_lostPending = false;
                lost = true;
            }
        }
        // Closing waits for the reader thread, which may itself be reporting: outside the lock.
        if (lost) {
            std::lock_guard<std::recursive_mutex> guard(m_dataMutex);
            m_worker.close();
        }
    } catch (const Utils::Exception &e) {
        Logger::instance()->error(EthernetOverDriver::TAG, L"Ошибка в потоке EthernetOverTransportSocket %d (%ls)", m_index,
                                  e.description().c_str());
        m_thread->requestStop();
    } catch (const std::exception &e) {
        Logger::instance()->error(EthernetOverDriver::TAG, L"Ошибка в потоке EthernetOverTransportSocket %d (%ls)", m_index,
                                  Utils::Encodings::to_wchar(e.what(), Utils::Encodings::UTF8).c_str());
        m_thread->requestStop();
    } catch (...) {
        Logger::instance()->error(EthernetOverDriver::TAG, L"Ошибка в потоке EthernetOverTransportSocket %d (%ls)", m_index,
                                  L"Неизвестное исключение");
        m_thread->requestStop();
    }
}

}
