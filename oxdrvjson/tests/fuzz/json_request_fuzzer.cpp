// The JSON request API: one input is the task text given to kkt_driver::request, and the answer
// taken with kkt_driver::response into a buffer of the size request gave. The driver is
// configured with the register at OXDRV_FUZZ_URI (a register emulator on loopback, in a network
// namespace of the run's own; see README.md), else with the link that never opens, on which
// only the task frame and "configure" are reached. A "configure" of the input itself is taken
// only for that same register: no input makes the driver open another link or device.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "json/kkt_driver.h"

namespace {

std::string &registerUri()
{
    static std::string uri = [] {
        const char *given = std::getenv("OXDRV_FUZZ_URI");
        return std::string(given && *given ? given : "stub");
    }();
    return uri;
}

void run(const std::string &task)
{
    const int size = kkt_driver::request(task.c_str());
    if (size < 1)
        return;
    std::vector<char> answer(static_cast<std::size_t>(size));
    kkt_driver::response(answer.data());
}

// Whether the input configures the driver with another link than the register's; read as the
// library reads a task.
bool configuresAnotherLink(const std::string &task)
{
    try {
        const nlohmann::json parsed = nlohmann::json::parse(task);
        if (!parsed.is_object() || !parsed.contains("type") || parsed["type"] != "configure")
            return false;
        return !parsed.contains("uri") || parsed["uri"] != registerUri();
    } catch (const std::exception &) {
        return false;
    }
}

}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setenv("OXDRV_LOG_PATH", "/dev/null", 0);
    nlohmann::json configure{{"type", "configure"}, {"uri", registerUri()}};
    run(configure.dump());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string task(reinterpret_cast<const char *>(data), size);
    if (configuresAnotherLink(task))
        return 0;
    run(task);
    return 0;
}
