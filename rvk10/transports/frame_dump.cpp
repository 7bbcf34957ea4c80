#include "transports/frame_dump.h"

#include <algorithm>

#include "utils/string_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

void log_dmp_masked(Logger::Level level, const std::string &category, const std::wstring &title,
                    const std::uint8_t *data, std::size_t size, std::size_t visible)
{
    const std::size_t shown = std::min(size, visible);
    Logger::instance()->dump(level, category, title, data, shown, shown < size ? "*** (%d bytes)" : "(%d bytes)",
                             static_cast<int>(size));
}

}
