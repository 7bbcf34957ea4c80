#include "fiscal_printer/transport.h"

#include "transports/abstract_port.h"
#include "fiscal_printer/transport_exceptions.h"
#include "utils/string_utils.h"

namespace Rvk10::FiscalPrinter {

const std::string Transport::TAG = "Transport";
const char *const Transport::DEFAULT_ACCESS_PASSWORD = "0";

ProtocolException::ProtocolException(int code)
    : MessageException("Ошибка ФР - " + Utils::StringUtils::format("%4xh", static_cast<unsigned>(code))), m_code(code)
{
}

Transport::Transport() : m_accessPassword(DEFAULT_ACCESS_PASSWORD) {}

Transport::~Transport()
{
    delete m_port;
}

void Transport::open()
{
    if (m_port)
        m_port->open();
}

void Transport::close()
{
    if (m_port)
        m_port->close();
}

void Transport::setPort(Ports::AbstractPort *port)
{
    if (port != m_port)
        delete m_port;
    m_port = port;
}

Ports::AbstractPort *Transport::releasePort()
{
    Ports::AbstractPort *port = m_port;
    m_port = nullptr;
    return port;
}

bool Transport::isOpened() const
{
    return m_port && m_port->isOpened();
}

void Transport::setAccessPassword(const std::string &password)
{
    m_accessPassword = password.empty() ? std::string(DEFAULT_ACCESS_PASSWORD) : password;
}

}
