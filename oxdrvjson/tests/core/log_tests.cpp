// Logging set-up: settings from the environment, logger names, secrets masked in logged JSON.
#include "dapi/DapiLog.h"
#include "log/Log.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <spdlog/logger.h>

#include <cstdlib>

// Exercises three parts of the logging set-up: settings taken from environment variables, logger
// names brought to a fixed width, and JSON-like text with the values of named keys hidden. The
// environment and the log capture outlive a single call. So the first test unsets its variables
// before it reads the defaults, and the second clears the capture before it looks for its own
// line.
TEST(LogSettings, FromTheEnvironment)
{
    setenv("OXDRV_LOG_FILE_COUNT", "abc", 1);
    setenv("OXDRV_LOG_PART_SIZE", "0", 1);
    setenv("OXDRV_LOG_PATH", "/dev/null", 1);
    const auto s = oxtools::envLogSettings();
    // Text that is no number gives 2 files, while a plain "0" is taken as it stands and not
    // replaced by the default size.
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
    // The limit counts characters, not bytes: 31 kept ones plus a single three-byte UTF-8
    // character make 32, as 5 + 27 do above.
    EXPECT_EQ(longName->name(), std::string(31, 'x') + "\xE2\x80\xA6");
    // Both temporaries live until the end of the statement, so differing addresses prove two
    // separate loggers for one name.
    EXPECT_NE(oxtools::getLog("same").get(), oxtools::getLog("same").get());
    oxtest::LogCapture::clear();
    shortName->info("hello {}", 1);
    EXPECT_TRUE(oxtest::LogCapture::contains("[abcde                           ] [I] hello 1"));
}

TEST(LogMasking, SecretsInJsonTextsAreMasked)
{
    const struct {
        const char* text;
        const char* logged;
    } cases[] = {
        {R"({"type":"sell","password":4321})", R"({"type":"sell","password":"***"})"},
        {R"({"password" : "4321", "x":1})", R"({"password" : "***", "x":1})"},
        {R"({"a":{"password":[1,2]},"password":{"b":"}"}})", R"({"a":{"password":"***"},"password":"***"})"},
        {R"({"p\u0061ssword":4321})", R"({"password":"***"})"},
        {R"({"p\u0061SSword":4321,"t":"\u0022\\u0061\u0430"})", R"({"paSSword":4321,"t":"\u0022\\u0061\u0430"})"},
        {R"({"password":4321)", R"({"password":"***")"},
        {R"({"password")", R"({"password")"},
        {R"("password":"43\"21")", R"("password":"***")"},
        {R"({"passwords":4321})", R"({"passwords":4321})"},
        {R"(\u00)", R"(\u00)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(oxdrv::dapi::log::maskJsonValues(c.text, {"password"}), c.logged) << c.text;
}
