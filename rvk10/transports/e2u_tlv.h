#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Rvk10::FiscalPrinter::Orbek {

// One message of the network tunnel: tag, then the length of the value (one byte), then the
// value. RX tags go from the host to the register, TX tags from the register to the host; n
// in the low nibble is the connection (socket) index 0-3.
struct E2U_TLV {
    enum Tag : std::uint8_t {
        U2E_TLV_RX_REQUEST_VERSION = 0x01,
        U2E_TLV_RX_RESPONSE_VERSION = 0x02,
        U2E_TLV_RX_RESET = 0x03,
        U2E_TLV_RX_CONNECT_STATE = 0x10,
        U2E_TLV_RX_DATA = 0x20,
        U2E_TLV_TX_RESPONSE_VERSION = 0x40,
        U2E_TLV_TX_DNS = 0x41,
        U2E_TLV_TX_REQUEST_VERSION = 0x42,
        U2E_TLV_TX_PACKET_SIZE = 0x50,
        U2E_TLV_TX_PORT = 0x60,
        U2E_TLV_TX_CONNECT = 0x70,
        U2E_TLV_TX_CONNECT_CLOSE = 0x80,
        U2E_TLV_TX_DATA = 0x90,
        U2E_TLV_TX_LOG = 0xA0,
        U2E_TLV_TX_BUF = 0xB0,
    };

    E2U_TLV() = default;
    E2U_TLV(std::uint8_t tag, std::vector<std::uint8_t> value) : tag(tag), value(std::move(value)) {}

    std::vector<std::uint8_t> encode() const;
    bool isEmpty() const { return value.empty(); }

    std::uint8_t tag = 0;
    std::vector<std::uint8_t> value;
};

// The name of a tag ("U2E_TLV_TX_DATA2" and the like; "UNKNOWN 0x%02X" for an unknown one).
std::wstring cmdToStr(std::uint8_t tag);

}
