#include "transports/frame_dump.h"

#include <algorithm>

#include "utils/string_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

void log_dmp_masked(Logger::Level level, const std::string &category, const std::wstring &title,
                    const std::uint8_t *data, std::size_t size, std::size_t visible)
{
    if (!Logger::instance()->isEnabled(level, category))
        return;
    const std::size_t shown = std::min(size, visible);
    std::wstring text = title + L" " + lutHexString(data, static_cast<int>(shown));
    if (shown < size)
        text += L"*** ";
    text += Utils::StringUtils::format(L"(%d bytes)", static_cast<int>(size));
    switch (level) {
    case Logger::Debug: Logger::instance()->debug(category, L"%ls", text.c_str()); break;
    case Logger::Info: Logger::instance()->info(category, L"%ls", text.c_str()); break;
    case Logger::Warn: Logger::instance()->warn(category, L"%ls", text.c_str()); break;
    default: Logger::instance()->error(category, L"%ls", text.c_str()); break;
    }
}

}
