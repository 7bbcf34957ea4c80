#include "transports/icmp_port.h"

#include "transports/posix_icmp_port.h"

namespace Rvk10::Ports {

const char *const IcmpPort::TAG = "ICMP";

IcmpPort *IcmpPort::create(const std::string &tag)
{
    return new PosixIcmpPort(tag);
}

unsigned short IcmpPort::checksum(const unsigned short *data, int length)
{
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(data);
    unsigned long sum = 0;
    int i = 0;
    for (; i + 1 < length; i += 2)
        sum += static_cast<unsigned long>(bytes[i] | (bytes[i + 1] << 8));
    if (i < length)
        sum += bytes[i];
    sum = (sum >> 16) + (sum & 0xFFFF);
    sum += sum >> 16;
    return static_cast<unsigned short>(~sum & 0xFFFF);
}

}
