#pragma once
// The register's factory passwords are settings, not constants: the process
// environment may replace the defaults (OXDRV_OPERATOR_PASSWORD,
// OXDRV_ADMIN_PASSWORD, OXDRV_TAX_PASSWORD), read once.

#include <cstdint>

namespace oxdrv {

class DefaultPasswords {
public:
    static constexpr std::uint32_t kOperator = 1;
    static constexpr std::uint32_t kAdmin = 30;
    static constexpr std::uint32_t kTax = 0;

    static std::uint32_t operatorPassword();
    static std::uint32_t adminPassword();
    static std::uint32_t taxPassword();
};

} // namespace oxdrv
