// Each test process works in a driver folder of its own, so parallel cases never share a log
// configuration, log files or cache files.
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

int main(int argc, char **argv)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "rvk10-test-XXXXXX").string();
    if (const char *folder = mkdtemp(pattern.data()))
        setenv("RVK10_HOME", folder, 1);
    unsetenv("KMV10_AO_CONFIG");
    unsetenv("RVK10_STAT_HOST");
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    return result;
}
