// A folder of this test program's own (the driver's documents folder the test main made), for
// files that tests running side by side must not share.
#pragma once

#include <cstdlib>
#include <string>

namespace ServicesTest {

inline std::string privateFolder()
{
    const char *home = std::getenv("RVK10_HOME");
    return std::string(home && *home ? home : "/tmp") + "/";
}

}
