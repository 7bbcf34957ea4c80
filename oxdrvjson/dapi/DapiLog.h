#pragma once
// The one way the dapi interface writes a message: formatted only when the
// host gave a callback, delivered synchronously in the calling thread.

#include "dapi/dapi.h"

#include <fmt/format.h>

#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace oxdrv::dapi::log {

template <class... Args>
void write(void* user, dapi_log_callback callback, dapi_log_message_level level, fmt::format_string<Args...> format,
           Args&&... args)
{
    if (!callback)
        return;
    // Written from the C entries and from dapi_fr_deinit (a destructor's call too): a message
    // that finds no memory is dropped rather than thrown at its writer.
    std::string text;
    try {
        text = fmt::format(format, std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        return;
    }
    callback(user, static_cast<int>(level), text.data(), text.size());
}

// The text of a JSON configuration with the values of the named keys
// replaced by "***"; every other character is kept, except that escapes of
// printable ASCII characters are written out, so that an escaped key is
// masked too.
std::string maskJsonValues(std::string_view json, const std::vector<std::string_view>& keys);

} // namespace oxdrv::dapi::log
