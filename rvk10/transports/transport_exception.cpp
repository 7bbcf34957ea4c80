#include "transports/transport_exception.h"

#include "utils/string_utils.h"

namespace Rvk10::FiscalPrinter {

TransportException::TransportException(int code)
    : MessageException("Ошибка транспортного уровня - " + std::to_string(code)), m_errorCode(code), m_packetId(0),
      m_expectedPacketId(0)
{
}

TransportException::TransportException(int code, int packetId)
    : MessageException(std::string()), m_errorCode(code), m_packetId(packetId), m_expectedPacketId(0)
{
}

TransportException::TransportException(int code, int packetId, int expectedPacketId)
    : MessageException(std::string()), m_errorCode(code), m_packetId(packetId), m_expectedPacketId(expectedPacketId)
{
}

ConnectionLostException::ConnectionLostException() : MessageException("Соединение потеряно") {}

PacketOverflowException::PacketOverflowException(int size, int limit)
    : MessageException(limit < 0 ? Utils::StringUtils::format("Размер пакета превышен (%d)", size)
                                 : Utils::StringUtils::format("Размер пакета превышен (%d > %d)", size, limit))
{
}

}
