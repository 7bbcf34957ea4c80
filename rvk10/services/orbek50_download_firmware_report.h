#pragma once

#include <cstdint>

#include "fiscal_printer/report/download_firmware_report.h"

namespace Rvk10::FiscalPrinter::Orbek {

class IOrbek50Device;

// The firmware image read from the register in blocks of at most 256 bytes. Two image
// signatures carry a header with the image size, which is not part of the image; any other
// start is the image itself, read until a short or empty block.
class Orbek50DownloadFirmwareReport : public DownloadFirmwareReport {
public:
    static constexpr std::uint32_t SIGNATURE_SHORT_HEADER = 0xF82C91F2;
    static constexpr std::uint32_t SIGNATURE_LONG_HEADER = 0xE8D40889;
    static constexpr std::uint32_t BLOCK = 256;
    // No register's image is larger; a device that streams beyond it is refused.
    static constexpr std::size_t IMAGE_LIMIT = 64u << 20;

    Orbek50DownloadFirmwareReport(IOrbek50Device *device, unsigned int chunkSize);

    Utils::CmdBuf readBlock(std::uint32_t offset, std::uint32_t length);

protected:
    void readAll() override;

private:
    IOrbek50Device *m_device;
};

}
