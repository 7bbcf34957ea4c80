#include "transports/frame_dump.h"

#include <algorithm>

#include "utils/string_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

const char *maskedTail(std::size_t shown, std::size_t size)
{
    return shown < size ? "*** (%d bytes)" : "(%d bytes)";
}

}

void log_dmp_masked(Logger::Level level, const std::string &category, std::wstring_view title,
                    const std::uint8_t *data, std::size_t size, std::size_t visible)
{
    const std::size_t shown = std::min(size, visible);
    Logger::instance()->dump(level, category, title, data, shown, maskedTail(shown, size), static_cast<int>(size));
}

void log_dmp_masked(Logger::Level level, const std::string &category, std::wstring_view titleFormat, int titleId,
                    const std::uint8_t *data, std::size_t size, std::size_t visible)
{
    const std::size_t shown = std::min(size, visible);
    Logger::instance()->dumpPacket(level, category, titleFormat, titleId, data, shown, maskedTail(shown, size),
                                   static_cast<int>(size));
}

}
