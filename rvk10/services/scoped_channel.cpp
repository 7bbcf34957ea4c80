/*
 * Connects a TCP port to the server named in the device's settings and lends it to the device
 * until the scope ends.
 */
#include "services/scoped_channel.h"

#include <memory>

#include "services/rpc_detector.h"
#include "services/rpc_fiscal_printer.h"
#include "transports/tcp_port.h"

namespace Rvk10::FiscalPrinter::Remote {

ScopedChannel::ScopedChannel(RPCFiscalPrinter *device, int timeout) : m_device(device)
{
    // An exception from open() destroys the port here, before the device has been given it.
    std::unique_ptr<Ports::TcpPort> port(Ports::TcpPort::create(false, Ports::TcpPort::TAG));
    std::wstring host;
    int serverPort = DefaultServerPort;
    RPCDetector::serverOf(device->settings(), host, serverPort);
    port->setHost(host);
    port->setPort(serverPort);
    port->setConnectionTimeout(timeout);
    port->setWaitTimeouts(timeout, 100, 0);
    port->open();
    m_device->setPort(port.release());
}

ScopedChannel::~ScopedChannel()
{
    m_device->setPort(nullptr);
}

}
