// The settings JSON of a handle: one input is the text given to librvk_set_settings on a handle
// that is not open, then read back with librvk_get_settings; the handle is made anew for each
// input, so that no input's settings stay for the next.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "librvk10.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    void *handle = nullptr;
    if (librvk_create(&handle) != 0)
        return 0;
    librvk_set_settings(handle, fuzzText(data, size).c_str());
    std::vector<wchar_t> text(8192);
    librvk_get_settings(handle, text.data(), static_cast<int>(text.size()));
    librvk_error_description(handle, text.data(), static_cast<int>(text.size()));
    librvk_destroy(&handle);
    return 0;
}
