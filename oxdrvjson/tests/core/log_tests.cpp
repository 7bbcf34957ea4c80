// Logging set-up: settings from the environment and logger names.
#include "log/Log.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <spdlog/logger.h>

#include <cstdlib>

TEST(LogSettings, FromTheEnvironment)
{
    setenv("OXDRV_LOG_FILE_COUNT", "abc", 1);
    setenv("OXDRV_LOG_PART_SIZE", "0", 1);
    setenv("OXDRV_LOG_PATH", "/dev/null", 1);
    const auto s = oxtools::envLogSettings();
    EXPECT_EQ(s.fileCount, 2u);
    EXPECT_EQ(s.partSize, 0u);
    EXPECT_TRUE(s.nullLog);
    unsetenv("OXDRV_LOG_FILE_COUNT");
    unsetenv("OXDRV_LOG_PART_SIZE");
    unsetenv("OXDRV_LOG_PATH");
    const auto defaults = oxtools::envLogSettings();
    EXPECT_EQ(defaults.logPath, "oxdrv.log");
    EXPECT_EQ(defaults.partSize, 10485760u);
    EXPECT_FALSE(defaults.nullLog);
}

TEST(LogNames, PaddedAndCut)
{
    const auto shortName = oxtools::getLog("abcde");
    EXPECT_EQ(shortName->name(), "abcde" + std::string(27, ' '));
    const auto longName = oxtools::getLog(std::string(40, 'x'));
    EXPECT_EQ(longName->name(), std::string(31, 'x') + "\xE2\x80\xA6");
    EXPECT_NE(oxtools::getLog("same").get(), oxtools::getLog("same").get());
    oxtest::LogCapture::clear();
    shortName->info("hello {}", 1);
    EXPECT_TRUE(oxtest::LogCapture::contains("[abcde                           ] [I] hello 1"));
}
