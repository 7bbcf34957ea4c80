#include "transports/tcp_port.h"

#include "transports/posix_tcp_port.h"

namespace Rvk10::Ports {

const char *const TcpPort::TAG = "TCP";

TcpPort *TcpPort::create(bool, const std::string &tag)
{
    return new PosixTcpPort(tag);
}

}
