// Test main of the driver library's tests: English driver texts unless the
// environment says otherwise, and every log line captured in memory.
#include "log/Log.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("OXDRV_LANG", "en_US", 0);
    oxtools::setLogCallback([](void*, int level, const char* text, std::size_t length) {
        oxtest::LogCapture::add(level, text, length);
    }, nullptr);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
