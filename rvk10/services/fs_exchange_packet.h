#pragma once

#include <string>

#include "utils/cmdbuf.h"

namespace Rvk10::FiscalPrinter::Orbek {

// The exchange a fiscal storage holds with the marking server and with the keys update
// service: a 30-byte header (signature DD 80 CA A1, the service's protocol version, 00 01, the
// storage number as 16 characters left-padded with "0", the body length little-endian, flags
// 14 00, check code 00 00), then the body. The answer carries the same header.
struct FsExchangePacket {
    static constexpr int HeaderSize = 30;
    static constexpr unsigned char MarkingVersion = 0xA2;
    static constexpr unsigned char KeysVersion = 0xA1;

    static Utils::CmdBuf form(unsigned char serviceVersion, const std::wstring &fnNumber, const Utils::CmdBuf &body);
    // The body length an answer header announces.
    static std::size_t bodyLength(const unsigned char *header);
};

}
