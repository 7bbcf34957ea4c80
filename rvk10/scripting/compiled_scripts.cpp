#include "scripting/compiled_scripts.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace Rvk10::Scripts {

namespace {

// At most this many texts are kept; user and uploaded scripts may come in any number.
const std::size_t CacheLimit = 128;

struct Cache {
    std::mutex mutex;
    std::map<std::string, std::vector<char>> bytecode;
};

Cache &cache()
{
    static Cache instance;
    return instance;
}

}

duk_int_t pushCompiled(duk_context *ctx, const std::string &text, duk_uint_t flags)
{
    const std::string key = std::to_string(flags) + ":" + text;
    Cache &c = cache();
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        const auto found = c.bytecode.find(key);
        if (found != c.bytecode.end()) {
            void *buffer = duk_push_fixed_buffer(ctx, found->second.size());
            std::memcpy(buffer, found->second.data(), found->second.size());
            duk_load_function(ctx);
            return 0;
        }
    }
    const duk_int_t result = duk_pcompile_lstring(ctx, flags, text.data(), text.size());
    if (result != 0)
        return result;
    duk_dup_top(ctx);
    duk_dump_function(ctx);
    duk_size_t size = 0;
    const char *data = static_cast<const char *>(duk_get_buffer(ctx, -1, &size));
    std::vector<char> bytes(data, data + size);
    duk_pop(ctx);
    std::lock_guard<std::mutex> lock(c.mutex);
    if (c.bytecode.size() >= CacheLimit)
        c.bytecode.clear();
    c.bytecode.emplace(key, std::move(bytes));
    return 0;
}

}
