#include "services/orbek50_journal_values.h"

#include <ctime>

#include "utils/number.h"
#include "utils/property.h"
#include "utils/time_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

Utils::CmdBuf toBuffByDouble(std::uint64_t tenThousandths)
{
    const Utils::Number value = Utils::Number::fromDouble(static_cast<double>(tenThousandths) / 10000.0);
    return Utils::Property::numberToArray(value, false);
}

Utils::CmdBuf toBuffByTime(const TDateTime &time)
{
    std::tm broken{};
    broken.tm_year = time.year + 100;
    broken.tm_mon = time.month - 1;
    broken.tm_mday = time.day;
    broken.tm_hour = time.hour;
    broken.tm_min = time.minute;
    broken.tm_sec = 0;
    const std::int64_t seconds = Utils::TimeUtils::tmToTime(&broken);
    return toBuffByVLN(static_cast<std::uint32_t>(seconds));
}

Utils::CmdBuf toBuffByFVLN(std::uint64_t millionths)
{
    Utils::CmdBuf bytes;
    bytes.push_back(6);
    bytes.append(toBuffByVLN(millionths));
    return bytes;
}

Utils::CmdBuf toBuffByVLN(std::uint64_t value)
{
    Utils::CmdBuf bytes;
    do {
        bytes.push_back(static_cast<unsigned char>(value & 0xFF));
        value >>= 8;
    } while (value != 0);
    return bytes;
}

}
