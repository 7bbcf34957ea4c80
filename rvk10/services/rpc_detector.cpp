#include "services/rpc_detector.h"

#include "services/rpc_fiscal_printer.h"
#include "transports/ethernet_over_driver.h"
#include "transports/tcp_port.h"
#include "utils/exception.h"

namespace Rvk10::FiscalPrinter::Remote {

FiscalPrinterDetector *RPCDetector::create(void *handle, const Settings &settings)
{
    return new RPCDetector(handle, settings);
}

void RPCDetector::serverOf(const Settings &settings, std::wstring &host, int &port)
{
    const auto servers = Orbek::EthernetOverDriver::parseAllowedHost(settings.RemoteServerAddr);
    host = servers.empty() ? settings.RemoteServerAddr : servers.front().host;
    port = servers.empty() || servers.front().port < 0 ? DefaultServerPort : servers.front().port;
}

RPCDetector::RPCDetector(void *handle, const Settings &settings)
    : FiscalPrinterDetector(handle, settings), m_device(std::make_shared<RPCFiscalPrinter>(handle, settings))
{
}

RPCDetector::~RPCDetector()
{
    close();
}

std::shared_ptr<FiscalPrinter> RPCDetector::fiscalPrinter()
{
    return m_device;
}

void RPCDetector::open()
{
    std::unique_ptr<Ports::TcpPort> port(Ports::TcpPort::create(false, Ports::TcpPort::TAG));
    std::wstring host;
    int serverPort = DefaultServerPort;
    serverOf(settings(), host, serverPort);
    port->setHost(host);
    port->setConnectionTimeout(settings().RemoteServerConnectionTimeout);
    port->setAutoReconnect(true);
    port->setPort(serverPort);
    Ports::TcpPort *connecting = port.get();
    std::unique_ptr<Ports::AbstractPort> replaced(port.release());
    std::uint64_t closes = 0;
    {
        std::lock_guard<std::mutex> guard(m_portMutex);
        m_port.swap(replaced);
        closes = m_closes.now();
    }
    // The port that an earlier open left goes here; a close on another thread reaches m_port
    // only under the lock.
    replaced.reset();
    try {
        connecting->open();
    } catch (const Utils::Exception &e) {
        if (e.code() == LIBRVK_ERROR_NO_CONNECTION)
            throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION, L"Удалённый сервер не найден");
        throw;
    }
    Ports::AbstractPort *handedOver = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_portMutex);
        if (!m_closes.closedSince(closes))
            handedOver = m_port.release();
        else
            m_port.reset();
    }
    if (!handedOver)
        throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION, L"Удалённый сервер не найден");
    m_device->init(settings().Model, handedOver, nullptr, nullptr);
    // A close() between the hand-over and the device taking the connection closed the device's
    // connection before; it still ends this open, and the connection taken is closed.
    if (m_closes.closedSince(closes)) {
        m_device->close();
        throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION, L"");
    }
}

void RPCDetector::close()
{
    if (m_device)
        m_device->close();
    // Closing the connection being made ends an open that waits on it; the open replaces or
    // hands over the port under the same lock.
    std::lock_guard<std::mutex> guard(m_portMutex);
    m_closes.add();
    if (m_port)
        m_port->close();
}

bool RPCDetector::isOpened()
{
    return m_device && m_device->isOpened();
}

}
