#pragma once

#include <string>

#include "utils/message_exception.h"

namespace Rvk10::FiscalPrinter {

// A failure of the device link below the driver's error codes: a transport error code (its
// meaning is the throwing transport's) and the packet ids concerned.
class TransportException : public Utils::MessageException {
public:
    // Both ids 0; the message "Ошибка транспортного уровня - " and the code.
    explicit TransportException(int code);
    TransportException(int code, int packetId);
    TransportException(int code, int packetId, int expectedPacketId);

    int errorCode() const { return m_errorCode; }
    int packetID() const { return m_packetId; }
    int expectedPacketID() const { return m_expectedPacketId; }

private:
    int m_errorCode;
    int m_packetId;
    int m_expectedPacketId;
};

// The link was lost and is not to be re-established ("Соединение потеряно").
class ConnectionLostException : public Utils::MessageException {
public:
    ConnectionLostException();
};

// A packet larger than the link takes: "Размер пакета превышен (%d)" with the size, or
// "(%d > %d)" with size and limit when the limit is not negative.
class PacketOverflowException : public Utils::MessageException {
public:
    PacketOverflowException(int size, int limit);
};

}
