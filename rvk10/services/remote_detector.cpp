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
    : FiscalPrinterDetector(handle, settings), m_printer(std::make_shared<RemoteFiscalPrinter>(handle, settings))
{
}

RemoteDetector::~RemoteDetector()
{
    close();
}

std::shared_ptr<FiscalPrinter> RemoteDetector::fiscalPrinter()
{
    return m_printer;
}

void RemoteDetector::open()
{
    if (settings().Port != LIBRVK_PORT_TCPIP)
        throw Utils::Exception(LIBRVK_ERROR_INVALID_SETTINGS, L"Способ связи с ККТ не поддерживается");
    Ports::TcpPort *port = Ports::TcpPort::create(false, Ports::TcpPort::TAG);
    port->setHost(settings().IPAddress);
    port->setPort(settings().IPPort);
    std::uint64_t closes = 0;
    {
        std::lock_guard<std::mutex> guard(m_pendingMutex);
        m_pendingPort.reset(port);
        closes = m_closes.now();
    }
    // A close() from another thread closes the pending port, which ends its connect at once.
    port->open();
    Ports::AbstractPort *connected = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_pendingMutex);
        if (!m_closes.closedSince(closes))
            connected = m_pendingPort.release();
        else
            m_pendingPort.reset();
    }
    if (!connected)
        throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION, L"");
    m_printer->init(settings().Model, connected, nullptr, nullptr);
    // A close() between the hand-over and the device taking the port closed the device's port
    // before; it still ends this open, and the port taken is closed.
    if (m_closes.closedSince(closes)) {
        m_printer->close();
        throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION, L"");
    }
}

void RemoteDetector::close()
{
    {
        std::lock_guard<std::mutex> guard(m_pendingMutex);
        m_closes.add();
        if (m_pendingPort)
            m_pendingPort->close();
    }
    if (m_printer)
        m_printer->close();
}

bool RemoteDetector::isOpened()
{
    return m_printer && m_printer->isOpened();
}

}
