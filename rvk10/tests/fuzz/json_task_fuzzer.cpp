// The JSON task entry: one input is the text of LIBRVK_PARAM_JSON_DATA given to
// librvk_process_json on a handle open on the stub device, and the answer read back.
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
    void *handle = fuzzHandle();
    librvk_set_param_str(handle, LIBRVK_PARAM_JSON_DATA, fuzzText(data, size).c_str());
    librvk_process_json(handle);
    std::vector<wchar_t> answer(4096);
    librvk_get_param_str(handle, LIBRVK_PARAM_JSON_DATA, answer.data(), static_cast<int>(answer.size()));
    librvk_error_description(handle, answer.data(), static_cast<int>(answer.size()));
    return 0;
}
