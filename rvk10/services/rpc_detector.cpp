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
    : FiscalPrinterDetector(handle, settings), m_device(std::make_unique<RPCFiscalPrinter>(handle, settings))
{
}

RPCDetector::~RPCDetector()
{
    close();
}

FiscalPrinter *RPCDetector::fiscalPrinter()
{
    return m_device.get();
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
    try {
        port->open();
    } catch (const Utils::Exception &e) {
        if (e.code() == LIBRVK_ERROR_NO_CONNECTION)
            throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION, L"Удалённый сервер не найден");
        throw;
    }
    m_port.reset();
    m_device->init(settings().Model, port.release(), nullptr, nullptr);
}

void RPCDetector::close()
{
    if (m_device)
        m_device->close();
    if (m_port)
        m_port->close();
}

bool RPCDetector::isOpened()
{
    return m_device && m_device->isOpened();
}

}
