#pragma once
// The execution context of a driver context, from its JSON configuration.

#include <cstdint>

namespace oxdrv::dapi {

struct DeclarativeExecutionContext {
    std::int32_t user_password;
    std::int32_t admin_password;
    std::int32_t fs_table = 18;

    DeclarativeExecutionContext();
};

// The defaults, with the keys "admin_password", "user_password" and
// "fs_table" of a JSON object taken when they hold signed 64-bit integers
// (their low 32 bits). A null, malformed or non-object configuration gives
// the defaults.
DeclarativeExecutionContext makeExecutionContext(const char* config);

} // namespace oxdrv::dapi
