#include "services/orbek50_download_firmware_report.h"

#include <string>

#include "librvk10_constants.h"
#include "services/little_endian_reader.h"
#include "services/orbek50_device.h"
#include "utils/exception.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

std::uint32_t u32Of(const Utils::CmdBuf &answer)
{
    return LittleEndianReader(answer.constData(), answer.size(), LIBRVK_ERROR_INCORRECT_DATA).u32(0);
}

}

Orbek50DownloadFirmwareReport::Orbek50DownloadFirmwareReport(IOrbek50Device *device, unsigned int chunkSize)
    : DownloadFirmwareReport(chunkSize), m_device(device)
{
}

Utils::CmdBuf Orbek50DownloadFirmwareReport::readBlock(std::uint32_t offset, std::uint32_t length)
{
    const IOrbek50Device::Fields answer =
        m_device->querySystem('"', '4',
                              {Utils::CmdBuf::fromString(std::to_string(offset)),
                               Utils::CmdBuf::fromString(std::to_string(length))},
                              -1, true);
    return answer.empty() ? Utils::CmdBuf() : answer[0];
}

void Orbek50DownloadFirmwareReport::readAll()
{
    const Utils::CmdBuf start = readBlock(0, 4);
    const std::uint32_t signature = u32Of(start);
    std::uint32_t size = 0;
    std::uint32_t headerSize = 0;
    if (signature == SIGNATURE_SHORT_HEADER) {
        size = u32Of(readBlock(4, 4));
        if (size <= 8)
            return;
        headerSize = 8;
    } else if (signature == SIGNATURE_LONG_HEADER) {
        readBlock(4, 2);
        size = u32Of(readBlock(6, 4));
        if (size <= 128)
            return;
        headerSize = 128;
    } else {
        data().append(start.constData(), 4);
        size = 0xFFFFFFFF;
        headerSize = 4;
    }
    for (std::uint32_t position = headerSize;;) {
        const std::uint32_t left = headerSize + size - position;
        const Utils::CmdBuf block = readBlock(position, left < BLOCK ? left : BLOCK);
        if (block.empty())
            return;
        data().append(block);
        if (data().size() > IMAGE_LIMIT)
            throw Utils::Exception(LIBRVK_ERROR_INCORRECT_DATA, std::wstring());
        position += static_cast<std::uint32_t>(block.size());
        if (block.size() != BLOCK || position >= size)
            return;
    }
}

}
