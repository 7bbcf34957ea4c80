#pragma once

#include <string>

#include "transports/abstract_port.h"

namespace Rvk10::Ports {

// The settings of a serial line: device file name (a bare number n names /dev/ttySn), baud
// rate, character size, parity (LIBRVK_PORT_PARITY_*) and stop bits (LIBRVK_PORT_SB_*).
class SerialPort : public AbstractPort {
public:
    static const char *const TAG;

    // The platform's serial line (termios here); the caller owns it.
    static SerialPort *create();

    SerialPort() : AbstractPort(LIBRVK_PORT_COM) {}

    virtual void setFileName(const std::wstring &name) { m_fileName = name; }
    virtual void setBaudRate(int value) { m_baudRate = value; }
    virtual void setBits(int value) { m_bits = value; }
    virtual void setParity(int value) { m_parity = value; }
    virtual void setStopBits(int value) { m_stopBits = value; }

    const std::wstring &fileName() const { return m_fileName; }
    int baudRate() const { return m_baudRate; }
    int bits() const { return m_bits; }
    int parity() const { return m_parity; }
    int stopBits() const { return m_stopBits; }

private:
    std::wstring m_fileName;
    int m_baudRate = 115200;
    int m_bits = 8;
    int m_parity = 0;
    int m_stopBits = 0;
};

}
