// A folder of this test program's own (the driver's documents folder the test main made), for
// files that tests running side by side must not share.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

namespace ServicesTest {

inline std::string privateFolder()
{
    const char *home = std::getenv("RVK10_HOME");
    return std::string(home && *home ? home : "/tmp") + "/";
}

// The driver's global settings (RVK10_GLOBAL_SETTINGS) sending its firmware updater to the
// server on a loopback port, written to the file `name` of the private folder; unset again
// when the object ends.
class UpdaterSettings {
public:
    UpdaterSettings(const std::string &name, int port) : m_path(privateFolder() + name)
    {
        std::ofstream(m_path) << "{\"updater\": {\"host\": \"127.0.0.1\", \"port\": " << port << "}}";
        setenv("RVK10_GLOBAL_SETTINGS", m_path.c_str(), 1);
    }
    ~UpdaterSettings() { unsetenv("RVK10_GLOBAL_SETTINGS"); }
    UpdaterSettings(const UpdaterSettings &) = delete;
    UpdaterSettings &operator=(const UpdaterSettings &) = delete;

private:
    std::string m_path;
};

}
