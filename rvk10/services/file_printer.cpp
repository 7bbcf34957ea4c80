#include "services/file_printer.h"

#include <string_view>

#include "librvk10_constants.h"
#include "utils/encodings.h"
#include "utils/logger.h"
#include "utils/os_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

constexpr std::uint32_t HEADER_SIZE = 62;

void put(Utils::CmdBuf &bytes, std::uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// The file and information headers of a 1-bit bitmap with a white-black palette.
Utils::CmdBuf bitmapHeader(int width, int height, std::uint32_t rasterSize)
{
    Utils::CmdBuf header;
    header.push_back('B');
    header.push_back('M');
    put(header, rasterSize + HEADER_SIZE, 4);
    put(header, 0, 4);
    put(header, HEADER_SIZE, 4);
    put(header, 40, 4);
    put(header, static_cast<std::uint32_t>(width), 4);
    put(header, static_cast<std::uint32_t>(height), 4);
    put(header, 1, 2);
    put(header, 1, 2);
    put(header, 0, 4);
    put(header, rasterSize, 4);
    put(header, 2835, 4);
    put(header, 2835, 4);
    put(header, 2, 4);
    put(header, 0, 4);
    put(header, 0x00FFFFFF, 4);
    put(header, 0x00000000, 4);
    return header;
}

}

const char *const FilePrinter::FILE_NAME = "printer.bmp";

FilePrinter::FilePrinter(OnTransportDataListener *listener) : PrinterCallback(listener, "P50PRN") {}

FilePrinter::~FilePrinter()
{
    stop();
}

int FilePrinter::print(int width, int height, const Utils::CmdBuf &raster)
{
    // A disk that fills up meanwhile leaves the last picture, not a bitmap cut short.
    const std::string path = (Utils::OSUtils::homeDirectory() / FILE_NAME).str();
    const Utils::CmdBuf header = bitmapHeader(width, height, static_cast<std::uint32_t>(raster.size()));
    const auto bytes = [](const Utils::CmdBuf &buffer) {
        return std::string_view(reinterpret_cast<const char *>(buffer.constData()), buffer.size());
    };
    std::string why;
    switch (Utils::OSUtils::replaceFileWholeTelling(
        path, {bytes(header), raster.empty() ? std::string_view() : bytes(raster)}, &why)) {
    case Utils::OSUtils::FileReplace::Replaced:
        break;
    case Utils::OSUtils::FileReplace::NotOpened:
        Logger::instance()->error(TAG, L"Не удалось открыть файл для записи данных принтера");
        return LIBRVK_ERROR_INTERNAL;
    case Utils::OSUtils::FileReplace::NotWritten:
        // The picture is the register's own output, not an answer to a call: the print goes on,
        // the failure is in the log and the last picture stays whole.
        Logger::instance()->error(TAG, L"Данные принтера не записаны в файл (%ls)",
                                  Utils::Encodings::to_wchar(why, Utils::Encodings::UTF8).c_str());
        break;
    }
    return 0;
}

}
