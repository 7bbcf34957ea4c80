#include "services/fs_exchange_packet.h"

#include <vector>

#include "utils/encodings.h"

namespace Rvk10::FiscalPrinter::Orbek {

Utils::CmdBuf FsExchangePacket::form(unsigned char serviceVersion, const std::wstring &fnNumber,
                                     const Utils::CmdBuf &body)
{
    Utils::CmdBuf packet(std::vector<unsigned char>{0xDD, 0x80, 0xCA, 0xA1, 0x82, serviceVersion, 0x00, 0x01});
    std::string number = Utils::Encodings::to_char(fnNumber, Utils::Encodings::UTF8);
    if (number.size() < 16)
        number.insert(0, 16 - number.size(), '0');
    packet.append(reinterpret_cast<const unsigned char *>(number.data()), 16);
    packet.push_back(static_cast<unsigned char>(body.size() & 0xFF));
    packet.push_back(static_cast<unsigned char>((body.size() >> 8) & 0xFF));
    for (unsigned char b : {0x14, 0x00, 0x00, 0x00})
        packet.push_back(b);
    packet.append(body);
    return packet;
}

std::size_t FsExchangePacket::bodyLength(const unsigned char *header)
{
    return static_cast<std::size_t>(header[24] | (header[25] << 8));
}

}
