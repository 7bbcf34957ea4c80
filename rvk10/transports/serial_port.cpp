#include "transports/serial_port.h"

#include "transports/posix_serial_port.h"

namespace Rvk10::Ports {

const char *const SerialPort::TAG = "COM";

SerialPort *SerialPort::create()
{
    return new PosixSerialPort();
}

}
