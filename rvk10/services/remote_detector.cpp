#include "services/remote_detector.h"

#include "services/remote_fiscal_printer.h"
#include "transports/tcp_port.h"
#include "utils/exception.h"

namespace Rvk10::FiscalPrinter::Remote {

FiscalPrinterDetector *RemoteDetector::create(void *handle, const Settings &settings)
{
    return new RemoteDetector(handle, settings);
}

RemoteDetector::RemoteDetector(void *handle, const Settings &settings)
    : FiscalPrinterDetector(handle, settings), m_printer(std::make_unique<RemoteFiscalPrinter>(handle, settings))
{
}

RemoteDetector::~RemoteDetector()
{
    close();
}

FiscalPrinter *RemoteDetector::fiscalPrinter()
{
    return m_printer.get();
}

void RemoteDetector::open()
{
    if (settings().Port != LIBRVK_PORT_TCPIP)
        throw Utils::Exception(LIBRVK_ERROR_INVALID_SETTINGS, L"Способ связи с ККТ не поддерживается");
    Ports::TcpPort *port = Ports::TcpPort::create(false, Ports::TcpPort::TAG);
    m_pendingPort.reset(port);
    port->setHost(settings().IPAddress);
    port->setPort(settings().IPPort);
    port->open();
    m_printer->init(settings().Model, m_pendingPort.release(), nullptr, nullptr);
}

void RemoteDetector::close()
{
    if (m_printer)
        m_printer->close();
}

bool RemoteDetector::isOpened()
{
    return m_printer && m_printer->isOpened();
}

}
