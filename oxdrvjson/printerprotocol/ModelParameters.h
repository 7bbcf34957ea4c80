#pragma once
// The model parameters a register reports with command 0xF7 (request type 1),
// kept by the model properties.

#include <cstdint>

namespace oxdrv {

struct ModelParameters {
    std::uint64_t flags = 0;
    std::uint8_t font1Width = 0;
    std::uint8_t font2Width = 0;
    std::uint8_t firstDrawLine = 0;
    std::uint8_t innDigitCount = 0;
    std::uint8_t rnmDigitCount = 0;
    std::uint8_t longRnmDigitCount = 0;
    std::uint8_t longSerialDigitCount = 0;
    std::uint32_t defaultTaxPassword = 0;
    std::uint32_t defaultAdminPassword = 0;
    std::uint8_t bluetoothTableNumber = 0;
    std::uint8_t taxFieldNumber = 0;
    std::uint16_t maxCmdLength = 0;
    std::uint8_t maxDrawLineWidth = 0;
    std::uint8_t maxDrawLineWidth512 = 0;
    std::uint16_t maxDrawLineCount512 = 0;
    std::uint8_t FsTableNmb = 0;
    std::uint8_t OfdTableNmb = 0;
    std::uint8_t embeddedTableNmb = 0;
    std::uint8_t FFDVersionTableNumber = 0;
    std::uint8_t FFDVersionFieldNumber = 0;
};

} // namespace oxdrv
