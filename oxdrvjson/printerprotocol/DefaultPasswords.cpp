#include "printerprotocol/DefaultPasswords.h"

#include "log/Log.h"

#include <cstdlib>

namespace oxdrv {
namespace {

std::uint32_t fromEnvironment(const char* name, std::uint32_t fallback)
{
    const char* value = std::getenv(name);
    std::uint64_t number = 0;
    if (!value || !oxtools::parseUnsigned(value, number) || number > UINT32_MAX)
        return fallback;
    return static_cast<std::uint32_t>(number);
}

} // namespace

std::uint32_t DefaultPasswords::operatorPassword()
{
    static const std::uint32_t value = fromEnvironment("OXDRV_OPERATOR_PASSWORD", kOperator);
    return value;
}

std::uint32_t DefaultPasswords::adminPassword()
{
    static const std::uint32_t value = fromEnvironment("OXDRV_ADMIN_PASSWORD", kAdmin);
    return value;
}

std::uint32_t DefaultPasswords::taxPassword()
{
    static const std::uint32_t value = fromEnvironment("OXDRV_TAX_PASSWORD", kTax);
    return value;
}

} // namespace oxdrv
