#include "transports/e2u_tlv.h"

#include "utils/string_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

std::vector<std::uint8_t> E2U_TLV::encode() const
{
    std::vector<std::uint8_t> bytes{tag, static_cast<std::uint8_t>(value.size())};
    bytes.insert(bytes.end(), value.begin(), value.end());
    return bytes;
}

std::wstring cmdToStr(std::uint8_t tag)
{
    const int n = tag & 0x0F;
    switch (tag >> 4) {
    case 0x1: return Utils::StringUtils::format(L"U2E_TLV_RX_CONNECT_STATE%d", n);
    case 0x2: return Utils::StringUtils::format(L"U2E_TLV_RX_DATA%d", n);
    case 0x5: return Utils::StringUtils::format(L"U2E_TLV_TX_PACKET_SIZE%d", n);
    case 0x6: return Utils::StringUtils::format(L"U2E_TLV_TX_PORT%d", n);
    case 0x7: return Utils::StringUtils::format(L"U2E_TLV_TX_CONNECT%d", n);
    case 0x8: return Utils::StringUtils::format(L"U2E_TLV_TX_CONNECT_CLOSE%d", n);
    case 0x9: return Utils::StringUtils::format(L"U2E_TLV_TX_DATA%d", n);
    case 0xB: return Utils::StringUtils::format(L"U2E_TLV_TX_BUF%d", n);
    default: break;
    }
    switch (tag) {
    case 0x01: return L"U2E_TLV_RX_REQUEST_VERSION";
    case 0x02: return L"U2E_TLV_RX_RESPONSE_VERSION";
    case 0x03: return L"U2E_TLV_RX_RESET";
    case 0x40: return L"U2E_TLV_TX_RESPONSE_VERSION";
    case 0x41: return L"U2E_TLV_TX_DNS";
    case 0x42: return L"U2E_TLV_TX_REQUEST_VERSION";
    case 0xA0: return L"U2E_TLV_TX_LOG";
    default: return Utils::StringUtils::format(L"UNKNOWN 0x%02X", tag);
    }
}

}
