#include "DeviceTime.h"

namespace DeviceTime {

std::string text(std::time_t t)
{
    if (t == 0) return "000000000000";
    std::tm parts{};
    localtime_r(&t, &parts);
    char buf[16];
    std::strftime(buf, sizeof buf, "%d%m%y%H%M%S", &parts);
    return buf;
}

void appendStorage(Bytes& out, std::time_t t)
{
    std::tm parts{};
    localtime_r(&t, &parts);
    for (int v : {parts.tm_year % 100, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min})
        out.push_back(static_cast<uint8_t>(v));
}

} // namespace DeviceTime
