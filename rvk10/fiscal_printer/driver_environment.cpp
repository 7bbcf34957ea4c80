#include "fiscal_printer/driver_environment.h"

#include <cstdlib>

#include "utils/string_conversions.h"

namespace Rvk10::FiscalPrinter {

int DriverEnvironment::aoConfig()
{
    const char *value = std::getenv("KMV10_AO_CONFIG");
    return value ? Utils::StringUtils::fromString<int>(value) : 0;
}

std::string DriverEnvironment::statisticsHost()
{
    const char *value = std::getenv("RVK10_STAT_HOST");
    return value ? value : "";
}

std::string DriverEnvironment::statisticsKey()
{
    const char *value = std::getenv("RVK10_STAT_KEY");
    return value ? value : "";
}

int DriverEnvironment::assistantPort()
{
    const char *value = std::getenv("RVK10_ASSISTANT_PORT");
    if (!value || !*value)
        return 0;
    for (const char *c = value; *c; ++c) {
        if (*c < '0' || *c > '9' || c - value > 5)
            return 0;
    }
    const int port = Utils::StringUtils::fromString<int>(value);
    return port > 0 && port < 65536 ? port : 0;
}

}
