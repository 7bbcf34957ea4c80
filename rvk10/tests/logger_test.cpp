// The logger: default configuration, per-handle log files and labels, the library's layout
// conversions, dumps, re-reading the configuration and compressing rotated files.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <initializer_list>
#include <log4cpp/AppenderSkeleton.hh>
#include <log4cpp/Priority.hh>
#include <sstream>
#include <thread>
#include <vector>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "full_disk.h"
#include "test_handle.h"
#include "utils/encodings.h"
#include "utils/log_batch.h"
#include "utils/log_category.h"
#include "utils/log_daily_rolling_file_appender.h"
#include "utils/log_event.h"
#include "utils/log_line.h"
#include "utils/log_pattern_layout.h"
#include "utils/log_rolling_file_appender.h"
#include "utils/logger.h"
#include "utils/os_utils.h"
#include "utils/string_utils.h"
#include "utils/time_utils.h"

using namespace Rvk10;
namespace fs = std::filesystem;

namespace {

std::string fileText(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string logFile(const std::string &name)
{
    return Utils::OSUtils::documentsFilePath("suite10/logs/" + name);
}

std::string configPath()
{
    return Utils::Encodings::to_char(Logger::instance()->configPath(), Utils::Encodings::UTF8);
}

// The descriptors of this process that are open on files of the logs folder.
int openLogFiles()
{
    const std::string folder = Utils::OSUtils::documentsFilePath("suite10/logs/");
    int count = 0;
    for (const auto &entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const fs::path target = fs::read_symlink(entry.path(), error);
        if (!error && target.string().rfind(folder, 0) == 0)
            ++count;
    }
    return count;
}

// A system log listening for UDP on 127.0.0.1 at a free port: each datagram is one message. A
// read waits ten seconds at most, so a message that never comes fails the test instead of
// holding it.
class LoopbackSyslog {
public:
    LoopbackSyslog()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const timeval patience{10, 0};
        socklen_t length = sizeof address;
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) == 0 &&
            ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~LoopbackSyslog() { ::close(m_fd); }
    LoopbackSyslog(const LoopbackSyslog &) = delete;
    LoopbackSyslog &operator=(const LoopbackSyslog &) = delete;

    int port() const { return m_port; }
    // The next message, or empty when none came in time.
    std::string next() const
    {
        char buffer[4096];
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
    }
    // The messages until one that holds `text`, that one included (all of them when it never
    // comes).
    std::vector<std::string> until(const std::string &text) const
    {
        std::vector<std::string> messages;
        for (std::string message = next(); !message.empty(); message = next()) {
            messages.push_back(message);
            if (message.find(text) != std::string::npos)
                break;
        }
        return messages;
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

// Writes a configuration and reads it at once.
void configure(const std::string &text)
{
    std::ofstream(configPath(), std::ios::trunc) << text;
    Logger::instance()->readConfig();
}

// A configuration of one category at a level, written to suite10/logs/<appender>.log.
std::string fileCategory(const std::string &category, const char *level, const std::string &appender,
                         const char *pattern)
{
    const std::string prefix = "log4cpp.appender." + appender;
    return "log4cpp.category." + category + "=" + level + ", " + appender + "\n" + prefix + "=FileAppender\n" +
           prefix + ".fileName=suite10/logs/" + appender + ".log\n" + prefix + ".layout=PatternLayout\n" + prefix +
           ".layout.ConversionPattern=" + pattern + "\n";
}

// Puts the default configuration back for the next test of this process.
struct DefaultConfigurationAfterwards {
    ~DefaultConfigurationAfterwards()
    {
        std::remove(configPath().c_str());
        Logger::instance()->thread_routine();
    }
};

}

TEST(Logger, DefaultConfigurationFile)
{
    Logger::instance();
    const std::string text = fileText(configPath());
    EXPECT_EQ(text, defaultConfig());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 39);
    EXPECT_EQ(text.substr(0, text.find('\n')), "log4cpp.rootCategory=ERROR, file, nslog");
    EXPECT_NE(text.find("log4cpp.appender.file.fileName=suite10/logs/rvk10.log\n"), std::string::npos);
    EXPECT_NE(text.find("log4cpp.appender.nslog.layout.ConversionPattern=%t %-5p [%c] %m%n\n"), std::string::npos);
    Logger::instance()->error("Thread", L"%ls", L"error of an unconfigured category");
    Logger::instance()->info("Thread", L"%ls", L"info of an unconfigured category");
    Logger::instance()->info("EthernetOverTransport", L"%ls", L"ofd line");
    const std::string log = fileText(logFile("rvk10.log"));
    EXPECT_NE(log.find("ERROR [Thread] error of an unconfigured category"), std::string::npos);
    EXPECT_EQ(log.find("info of an unconfigured category"), std::string::npos);
    EXPECT_NE(fileText(logFile("ofd.log")).find("[EthernetOverTransport] ofd line"), std::string::npos);
}

TEST(Logger, HandleWithIdWritesItsOwnFilesWithItsLabel)
{
    TestHandle named(L"A");
    TestHandle plain;
    ASSERT_NE(named.get(), nullptr);
    EXPECT_EQ(librvk_change_label(named, L"cook-7"), 0);
    EXPECT_EQ(librvk_log_write_ex(named, L"FiscalPrinter", LIBRVK_LOG_INFO, L"line of handle A"), 0);
    EXPECT_EQ(librvk_log_write_ex(plain, L"FiscalPrinter", LIBRVK_LOG_INFO, L"line of no handle"), 0);
    // The calls' lines are kept past them until the logger writes them.
    Logger::instance()->flush();
    const std::string own = fileText(logFile("rvk10-A.log"));
    const std::string common = fileText(logFile("rvk10.log"));
    EXPECT_NE(own.find("INFO  [FiscalPrinter#A] line of handle A"), std::string::npos);
    EXPECT_EQ(common.find("line of handle A"), std::string::npos);
    EXPECT_NE(common.find("[FiscalPrinter] line of no handle"), std::string::npos);
    EXPECT_NE(own.find("Создан объект драйвера"), std::string::npos);
    EXPECT_TRUE(fs::exists(logFile("ofd-A.log")));

    DefaultConfigurationAfterwards restore;
    std::ofstream config(configPath(), std::ios::app);
    config << "log4cpp.category.Labels=INFO, labels\n"
              "log4cpp.appender.labels=FileAppender\n"
              "log4cpp.appender.labels.fileName=suite10/logs/labels.log\n"
              "log4cpp.appender.labels.layout=PatternLayout\n"
              "log4cpp.appender.labels.layout.ConversionPattern=%P %L %j%n\n";
    config.close();
    Logger::instance()->readConfig();
    EXPECT_EQ(librvk_log_write_ex(named, L"Labels", LIBRVK_LOG_INFO, L"two\nlines"), 0);
    Logger::instance()->flush();
    const std::string labelled = fileText(logFile("labels-A.log"));
    EXPECT_EQ(labelled, Utils::StringUtils::format("%010d cook-7 \"two\\nlines\"\n", static_cast<int>(getpid())));
}

// A terminal makes and destroys the handle of its register under the same identifier many
// times a day: each handle writes the same files as the first, and none leaves a file open.
TEST(Logger, AHandleMadeAgainUnderItsIdOpensNoFilesOfItsOwn)
{
    { TestHandle first(L"again"); }
    TestHandle keepsTheLoggerRunning;
    const int opened = openLogFiles();
    for (int i = 0; i < 20; ++i) {
        TestHandle again(L"again");
        ASSERT_NE(again.get(), nullptr);
        EXPECT_EQ(librvk_log_write_ex(again, L"FiscalPrinter", LIBRVK_LOG_INFO,
                                      Utils::StringUtils::format(L"line %d of the same id", i).c_str()), 0);
    }
    EXPECT_EQ(openLogFiles(), opened);
    const std::string own = fileText(logFile("rvk10-again.log"));
    EXPECT_NE(own.find("[FiscalPrinter#again] line 0 of the same id"), std::string::npos);
    EXPECT_NE(own.find("[FiscalPrinter#again] line 19 of the same id"), std::string::npos);
}

TEST(Logger, ReadsTheConfigurationAgainAndRecreatesIt)
{
    DefaultConfigurationAfterwards restore;
    std::ofstream(configPath(), std::ios::trunc)
        << "log4cpp.rootCategory=DEBUG, dated\n"
           "log4cpp.appender.dated=FileAppender\n"
           "log4cpp.appender.dated.fileName=${RVK10_HOME}/dated/app-%Y%m%d.log\n"
           "log4cpp.appender.dated.layout=PatternLayout\n"
           "log4cpp.appender.dated.layout.ConversionPattern=%p %c %m%n\n";
    // A pass of the polling thread reads the file again once its modification time changed.
    const timespec times[2] = {{0, UTIME_OMIT}, {Utils::TimeUtils::currentTime() + 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, configPath().c_str(), times, 0), 0);
    Logger::instance()->thread_routine();
    Logger::instance()->debug("Anything", L"%ls", L"dated line");
    const std::tm now = Utils::TimeUtils::currentTimeTM();
    const std::string dated = Utils::OSUtils::documentsFilePath(Utils::StringUtils::format(
        "dated/app-%d%02d%02d.log", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday));
    EXPECT_EQ(fileText(dated), "DEBUG Anything dated line\n");

    std::remove(configPath().c_str());
    Logger::instance()->thread_routine();
    EXPECT_EQ(fileText(configPath()), defaultConfig());
}

// A configuration read again is the whole truth: a category it no longer names loses the level
// and appenders it had, and takes the root's (for a handle's copy, the handle root's), as does a
// category no configuration ever named; neither falls silent.
TEST(Logger, AConfigurationReadAgainGivesEveryCategoryWhatItSays)
{
    DefaultConfigurationAfterwards restore;
    const auto configuration = [](const std::string &categories, const std::string &file) {
        return categories + "log4cpp.appender.file=FileAppender\n"
                            "log4cpp.appender.file.fileName=suite10/logs/" + file + "\n"
                            "log4cpp.appender.file.layout=PatternLayout\n"
                            "log4cpp.appender.file.layout.ConversionPattern=%p [%c] %m%n\n";
    };
    TestHandle named(L"R");
    ASSERT_NE(named.get(), nullptr);
    configure(configuration("log4cpp.rootCategory=ERROR, file\nlog4cpp.category.FiscalPrinter=DEBUG, file\n",
                            "reload-first.log"));
    Logger::instance()->error("NeverNamed", L"%ls", L"first of a category never named");
    EXPECT_EQ(librvk_log_write_ex(named, L"FiscalPrinter", LIBRVK_LOG_DEBUG, L"first debug of R"), 0);
    Logger::instance()->flush();
    const std::string first = fileText(logFile("reload-first.log"));
    EXPECT_NE(first.find("ERROR [NeverNamed] first of a category never named"), std::string::npos) << first;
    EXPECT_NE(fileText(logFile("reload-first-R.log")).find("DEBUG [FiscalPrinter#R] first debug of R"),
              std::string::npos);

    configure(configuration("log4cpp.rootCategory=ERROR, file\n", "reload-second.log"));
    Logger::instance()->debug("FiscalPrinter", L"%ls", L"second debug");
    Logger::instance()->error("FiscalPrinter", L"%ls", L"second error");
    Logger::instance()->error("NeverNamed", L"%ls", L"second of a category never named");
    EXPECT_EQ(librvk_log_write_ex(named, L"FiscalPrinter", LIBRVK_LOG_DEBUG, L"second debug of R"), 0);
    EXPECT_EQ(librvk_log_write_ex(named, L"FiscalPrinter", LIBRVK_LOG_ERROR, L"second error of R"), 0);
    const std::string second = fileText(logFile("reload-second.log"));
    EXPECT_EQ(second.find("second debug"), std::string::npos) << second;
    EXPECT_NE(second.find("ERROR [FiscalPrinter] second error"), std::string::npos) << second;
    EXPECT_NE(second.find("ERROR [NeverNamed] second of a category never named"), std::string::npos) << second;
    const std::string ofR = fileText(logFile("reload-second-R.log"));
    EXPECT_EQ(ofR.find("second debug of R"), std::string::npos) << ofR;
    EXPECT_NE(ofR.find("ERROR [FiscalPrinter#R] second error of R"), std::string::npos) << ofR;
}

// A level raised by a configuration read again holds at once on every thread, for the handle's
// copies too, though each thread had just been told that lines of that level were not written.
TEST(Logger, ALevelRaisedByANewConfigurationHoldsAtOnceOnEveryThread)
{
    DefaultConfigurationAfterwards restore;
    const auto configuration = [](const char *level) { return fileCategory("Raised", level, "raised", "%m%n"); };
    std::remove(logFile("raised.log").c_str());
    std::remove(logFile("raised-Q.log").c_str());
    TestHandle named(L"Q");
    ASSERT_NE(named.get(), nullptr);
    configure(configuration("WARN"));
    std::promise<void> skipped;
    std::promise<void> raised;
    std::thread worker([&] {
        Logger::instance()->info("Raised", L"%ls", L"worker below the level");
        EXPECT_FALSE(Logger::instance()->isEnabled(Logger::Info, "Raised"));
        skipped.set_value();
        raised.get_future().wait();
        EXPECT_TRUE(Logger::instance()->isEnabled(Logger::Info, "Raised"));
        Logger::instance()->info("Raised", L"%ls", L"worker at the raised level");
    });
    skipped.get_future().wait();
    Logger::instance()->info("Raised", L"%ls", L"main below the level");
    EXPECT_FALSE(Logger::instance()->isEnabled(Logger::Debug, "Raised"));
    EXPECT_EQ(librvk_log_write_ex(named, L"Raised", LIBRVK_LOG_INFO, L"handle below the level"), 0);
    configure(configuration("DEBUG"));
    raised.set_value();
    worker.join();
    Logger::instance()->debug("Raised", L"%ls", L"main at the raised level");
    EXPECT_EQ(librvk_log_write_ex(named, L"Raised", LIBRVK_LOG_INFO, L"handle at the raised level"), 0);
    Logger::instance()->flush();
    EXPECT_EQ(fileText(logFile("raised.log")), "worker at the raised level\nmain at the raised level\n");
    EXPECT_EQ(fileText(logFile("raised-Q.log")), "handle at the raised level\n");
}

// A line built for the log: built only when it is written, as built, and not built once a new
// configuration has lowered the level on a thread that had it written; a line its builder logs
// comes before it.
TEST(Logger, ALineIsBuiltOnlyWhenItIsWritten)
{
    DefaultConfigurationAfterwards restore;
    const auto configuration = [](const char *level) { return fileCategory("Built", level, "built", "%p %m%n"); };
    std::remove(logFile("built.log").c_str());
    configure(configuration("INFO"));
    Logger *log = Logger::instance();
    int builds = 0;
    const auto build = [&](const char *text) {
        return [&builds, text](std::string &line) {
            ++builds;
            line += text;
        };
    };
    log->write(Logger::Debug, "Built", build("below the level"));
    EXPECT_EQ(builds, 0);
    log->write(Logger::Info, "Built", build("at the level, "));
    log->write(Logger::Warn, "Built", [&](std::string &line) {
        log->info("Built", L"%ls", L"logged by the builder");
        line += "строка ";
        line += std::to_string(++builds);
    });
    EXPECT_EQ(builds, 2);
    EXPECT_TRUE(log->isEnabled(Logger::Info, "Built"));
    configure(configuration("ERROR"));
    EXPECT_FALSE(log->isEnabled(Logger::Info, "Built"));
    log->write(Logger::Warn, "Built", build("below the lowered level"));
    EXPECT_EQ(builds, 2);
    log->write(Logger::Error, "Built", build("at the lowered level"));
    EXPECT_EQ(builds, 3);
    log->flush();
    EXPECT_EQ(fileText(logFile("built.log")), "INFO at the level, \nINFO logged by the builder\n"
                                                  "WARN строка 2\nERROR at the lowered level\n");
}

// The default configuration is written at the first start; a full disk must not leave it cut
// short, for a file that exists is read as it is at every later start.
TEST(Logger, ADefaultConfigurationTheDiskCannotTakeIsUsedAndNotKeptCutShort)
{
    DefaultConfigurationAfterwards restore;
    std::remove(configPath().c_str());
    {
        FullDisk full(64);
        ASSERT_TRUE(full.isSet());
        Logger::instance()->readConfig();
    }
    EXPECT_FALSE(fs::exists(configPath())) << fileText(configPath());
    Logger::instance()->error("Thread", L"%ls", L"logged after a full disk");
    EXPECT_NE(fileText(logFile("rvk10.log")).find("ERROR [Thread] logged after a full disk"), std::string::npos);
    // With room again, the next start writes it whole.
    Logger::instance()->readConfig();
    EXPECT_EQ(fileText(configPath()), defaultConfig());
}

// Every line rolls the file over, so each roll-over waits for the compression the one before
// started, inside the logger's lock. That compression's thread must not need the lock.
TEST(Logger, RollingOverWhileTheLastCompressionRunsGoesOn)
{
  {
    DefaultConfigurationAfterwards restore;
    std::ofstream(configPath(), std::ios::trunc) << "log4cpp.rootCategory=DEBUG, sized\n"
                                                    "log4cpp.appender.sized=RollingFileAppender\n"
                                                    "log4cpp.appender.sized.fileName=${RVK10_HOME}/busy/busy.log\n"
                                                    "log4cpp.appender.sized.maxFileSize=1\n"
                                                    "log4cpp.appender.sized.maxBackupIndex=2\n"
                                                    "log4cpp.appender.sized.layout=PatternLayout\n"
                                                    "log4cpp.appender.sized.layout.ConversionPattern=%m%n\n";
    Logger::instance()->readConfig();
    std::packaged_task<int()> lines([] {
        for (int i = 0; i < 200; ++i)
            Logger::instance()->info("Anything", L"line %d", i);
        return 200;
    });
    std::future<int> written = lines.get_future();
    std::thread writer(std::move(lines));
    if (written.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
        // The writer and a compression wait for each other: nothing can end them.
        std::fprintf(stderr, "the logger hangs on a roll-over\n");
        std::_Exit(1);
    }
    writer.join();
    EXPECT_EQ(written.get(), 200);
  }
    // The default configuration is back, and the appender has waited for its last compression.
    const std::string busy = Utils::OSUtils::documentsFilePath("busy/busy.log");
    EXPECT_TRUE(fs::exists(busy + ".1.gz"));
    EXPECT_TRUE(fs::exists(busy + ".2.gz"));
    EXPECT_FALSE(fs::exists(busy + ".1"));
}

TEST(Logger, LayoutConversionsAndDumps)
{
    Utils::Log::PatternLayout layout("%-5p|%5c|%.3m|%L|%t%n");
    const Utils::Log::LogEvent event("Cat", "message", log4cpp::Priority::WARN, "K");
    const std::string line = layout.format(event);
    EXPECT_EQ(line.substr(0, 26), "WARN |  Cat|mes|K|      T:");
    EXPECT_EQ(std::unique_ptr<Utils::Log::PatternLayout>(layout.clone())->getConversionPattern(), layout.getConversionPattern());
    const Utils::Log::LogEvent control("Cat", std::string("a\"\\\t\x01", 5), log4cpp::Priority::INFO, "");
    EXPECT_EQ(Utils::Log::PatternLayout("%j").format(control), "\"a\\\"\\\\\\t\\u0001\"");

    EXPECT_EQ(lutHexString(nullptr, -1), L"");
    const unsigned char bytes[] = {0x01, 0x02, 0xFF};
    EXPECT_EQ(lutHexString(bytes, 0), L"");
    EXPECT_EQ(lutHexString(bytes, 3), L"01 02 FF ");
    log_dmp_error("FiscalPrinter", L"send", bytes, 3, -1);
    log_dmp_error("FiscalPrinter", L"recv", bytes, 3, 10);
    const std::string log = fileText(logFile("rvk10.log"));
    EXPECT_NE(log.find("send 01 02 FF (3 bytes total)"), std::string::npos);
    EXPECT_NE(log.find("recv 01 02 FF (3/10 bytes)"), std::string::npos);

    // A packet's title is its format with the packet's id; a plain title is taken as it stands.
    struct Title {
        const wchar_t *format;
        int id;
        const char *line;
    };
    const Title titles[] = {
        {L"send fiscal (%02X)", 0x0A, "send fiscal (0A) 01 02 FF (3 bytes)"},
        {L"<sys%02X> ", 0x1F, "<sys1F>  01 02 FF (3 bytes)"},
        {L"recv (%02X) счёт", 0x1234, "recv (1234) счёт 01 02 FF (3 bytes)"},
        {L"id %d", 300, "id 300 01 02 FF (3 bytes)"},
        {L"50%% (%02X)", 7, "50% (07) 01 02 FF (3 bytes)"},
    };
    for (const Title &title : titles)
        Logger::instance()->dumpPacket(Logger::Error, "FiscalPrinter", title.format, title.id, bytes, 3, "(%d bytes)",
                                       3);
    Logger::instance()->dump(Logger::Error, "FiscalPrinter", L"50% чек", bytes, 3, "(%d bytes)", 3);
    const std::string titled = fileText(logFile("rvk10.log"));
    for (const Title &title : titles)
        EXPECT_NE(titled.find(title.line), std::string::npos) << title.line;
    EXPECT_NE(titled.find("50% чек 01 02 FF (3 bytes)"), std::string::npos);
}

namespace {

// A line with every field fixed: 2026-12-31 at 13:04:05.045678 local time.
struct FixedLine {
    FixedLine(const std::string &message)
        : line("Fiscal.Printer.Main", message, log4cpp::Priority::WARN, "K1")
    {
        std::tm local{};
        local.tm_year = 126;
        local.tm_mon = 11;
        local.tm_mday = 31;
        local.tm_hour = 13;
        local.tm_min = 4;
        local.tm_sec = 5;
        local.tm_isdst = -1;
        line.seconds = static_cast<std::int64_t>(std::mktime(&local));
        line.microseconds = 45678;
        line.threadLabel = "T:main";
        line.processId = "0000004242";
        line.ndc = "ndc1";
    }
    Utils::Log::LogLine line;
};

// The texts of the layouts a line is handed to, one after another.
std::vector<std::string> sharedTexts(const Utils::Log::LogLine &line,
                                     std::initializer_list<const Utils::Log::PatternLayout *> layouts)
{
    std::vector<std::string> texts;
    for (const Utils::Log::PatternLayout *layout : layouts)
        layout->appendShared(texts.emplace_back(), line);
    return texts;
}

}

// Every kind of pattern field, with widths, cuts and alignment, laid out as the line is
// appended to a text already there, alone and as the first of the layouts a line is handed
// to; a layout whose pattern is that one's tail copies the tail of that text.
TEST(Logger, PatternFieldsOfEveryKind)
{
    const std::string message = "сумма \"12\"\tok";
    const FixedLine probe(message);
    const std::string seconds = std::to_string(probe.line.seconds);
    const struct {
        const char *pattern;
        std::string expected;
    } cases[] = {
        {"%d{%Y.%m.%d %H:%M:%S.%l} %t %-5p [%c] %m%n",
         "2026.12.31 13:04:05.045 T:main WARN  [Fiscal.Printer.Main] " + message + "\n"},
        {"%d|%d{ISO8601}", "2026-12-31 13:04:05,045|2026-12-31 13:04:05,045"},
        {"%d{ABSOLUTE}|%d{DATE}", "13:04:05,045|31 Dec 2026 13:04:05,045"},
        {"%d{%l:%l}%d{%H}|%12d{%M:%S}|%-7d{%S}|%.4d{%Y%m}", "045:04513|       04:05|05     |2026"},
        {"%p|%-7p|%7p|%.2p|%-6.3p|", "WARN|WARN   |   WARN|WA|WAR   |"},
        {"[%c][%c{1}][%c{2}][%c{9}][%22c][%-8.5c]",
         "[Fiscal.Printer.Main][Main][Printer.Main][Fiscal.Printer.Main][   Fiscal.Printer.Main][Fisca   ]"},
        {"%t|%L|%P|%x|%R|%%|100%", "T:main|K1|0000004242|ndc1|" + seconds + "|%|100%"},
        {"%.6m|%m%n", "сум|" + message + "\n"},
        {"%j %-3L%5x", "\"сумма \\\"12\\\"\\tok\" K1  ndc1"},
        {"", ""},
        {"plain text", "plain text"},
    };
    for (const auto &c : cases) {
        const Utils::Log::PatternLayout layout(c.pattern);
        FixedLine fixed(message);
        std::string alone = "was:";
        layout.appendTo(alone, fixed.line);
        EXPECT_EQ(alone, "was:" + c.expected) << c.pattern;
        std::string first = "was:";
        layout.appendShared(first, fixed.line);
        EXPECT_EQ(first, "was:" + c.expected) << c.pattern;
    }
    // The system log's pattern is the file's tail: it takes the file's text from the thread on.
    const Utils::Log::PatternLayout file(cases[0].pattern);
    const Utils::Log::PatternLayout syslog("%t %-5p [%c] %m%n");
    const Utils::Log::PatternLayout other("%t %-6p [%c] %m%n");
    FixedLine fixed(message);
    const std::vector<std::string> shared = sharedTexts(fixed.line, {&file, &syslog, &other});
    EXPECT_EQ(shared[0], cases[0].expected);
    EXPECT_EQ(shared[1], "T:main WARN  [Fiscal.Printer.Main] " + message + "\n");
    EXPECT_EQ(shared[2], "T:main WARN   [Fiscal.Printer.Main] " + message + "\n");

    // The fields that stay from line to line are laid out once and kept while they stay: a
    // line of another second, thread, level, category, label, context or process (also a name
    // changed where it is, the same size) is laid out with its own, and every line gets its own
    // milliseconds, with layouts taking turns.
    const Utils::Log::PatternLayout kept("%d{%H:%M:%S.%l} %t %-5p [%c] %L|%m%n");
    const Utils::Log::PatternLayout turns("[%c] %-6p %t %m%n");
    const Utils::Log::PatternLayout context("%d{%S,%l|%l} %P %x %m|%L");
    // Laid out on its own (its "[" is not the kept pattern's " ["), and the kept one's tail.
    const Utils::Log::PatternLayout own("[%c] %L|%m%n");
    const Utils::Log::PatternLayout tail("%t %-5p [%c] %L|%m%n");
    std::string renamed = "T:aaaa";
    const struct {
        const char *thread;
        log4cpp::Priority::Value priority;
        const char *category;
        const char *label;
        int second;
        int microseconds;
        const char *ndc;
        const char *process;
    } lines[] = {
        {"T:main", log4cpp::Priority::WARN, "Fiscal.Printer.Main", "K1", 5, 45678, "ndc1", "0000004242"},
        {"T:main", log4cpp::Priority::WARN, "Fiscal.Printer.Main", "K1", 5, 45678, "ndc1", "0000004242"},
        {"T:main", log4cpp::Priority::WARN, "Fiscal.Printer.Main", "K1", 5, 999999, "ndc1", "0000004242"},
        {"T:main", log4cpp::Priority::WARN, "Fiscal.Printer.Main", "K1", 6, 7000, "ndc1", "0000004242"},
        {"T:other", log4cpp::Priority::WARN, "Fiscal.Printer.Main", "K1", 6, 7000, "ndc1", "0000004242"},
        {"T:other", log4cpp::Priority::INFO, "Fiscal.Printer.Main", "K1", 6, 7000, "ndc1", "0000004242"},
        {"T:other", log4cpp::Priority::INFO, "Transport", "K1", 6, 0, "ndc1", "0000004242"},
        {"T:other", log4cpp::Priority::INFO, "Transport", "K22", 6, 0, "ndc1", "0000004242"},
        {"T:other", log4cpp::Priority::INFO, "Transport", "K22", 6, 0, "ndc2", "0000004242"},
        {"T:other", log4cpp::Priority::INFO, "Transport", "K22", 6, 0, "ndc2", "0000004243"},
        {"T:othe", log4cpp::Priority::INFO, "Transport", "K22", 6, 0, "ndc2", "0000004243"},
        {nullptr, log4cpp::Priority::INFO, "Transport", "K22", 6, 0, "ndc2", "0000004243"},
        {nullptr, log4cpp::Priority::INFO, "Transport", "K22", 6, 0, "ndc2", "0000004243"},
        {"T:main", log4cpp::Priority::WARN, "Fiscal.Printer.Main", "K1", 5, 45678, "ndc1", "0000004242"},
    };
    for (const auto &l : lines) {
        FixedLine next(message);
        if (!l.thread)
            renamed[2] = static_cast<char>(renamed[2] + 1);
        const std::string thread = l.thread ? l.thread : renamed;
        next.line.threadLabel = l.thread ? std::string_view(l.thread) : std::string_view(renamed);
        next.line.priority = l.priority;
        next.line.category = l.category;
        next.line.label = l.label;
        next.line.seconds += l.second - 5;
        next.line.microseconds = l.microseconds;
        next.line.ndc = l.ndc;
        next.line.processId = l.process;
        const std::string level = l.priority == log4cpp::Priority::WARN ? "WARN" : "INFO";
        char milliseconds[12];
        std::snprintf(milliseconds, sizeof milliseconds, "%03d", l.microseconds / 1000);
        const std::string second = "0" + std::to_string(l.second);
        SCOPED_TRACE(thread + " " + l.category + " " + l.label + " " + second + "." + milliseconds);
        std::string keptLine = "was:";
        std::string turnsLine;
        std::string contextLine;
        kept.appendTo(keptLine, next.line);
        turns.appendTo(turnsLine, next.line);
        context.appendTo(contextLine, next.line);
        EXPECT_EQ(keptLine, "was:13:04:" + second + "." + milliseconds + " " + thread + " " + level + "  [" + l.category +
                                "] " + l.label + "|" + message + "\n");
        EXPECT_EQ(turnsLine, std::string("[") + l.category + "] " + level + "   " + thread + " " + message + "\n");
        EXPECT_EQ(contextLine, second + "," + milliseconds + "|" + milliseconds + " " + l.process + " " + l.ndc + " " +
                                   message + "|" + l.label);
        // As the first of a line's layouts: a layout of its tail takes its text from the place
        // the tail begins, another lays the line out again.
        const std::vector<std::string> texts = sharedTexts(next.line, {&kept, &own, &tail});
        EXPECT_EQ(texts[0], keptLine.substr(4));
        EXPECT_EQ(texts[1], std::string("[") + l.category + "] " + l.label + "|" + message + "\n");
        EXPECT_EQ(texts[2], keptLine.substr(4 + 13));
    }
}

TEST(Logger, RotatedFilesAreCompressed)
{
    const std::string daily = Utils::OSUtils::documentsFilePath("rotation/daily.log");
    fs::create_directories(fs::path(daily).parent_path());
    {
        Utils::Log::DailyRollingFileAppender appender("daily", daily, 14, true, 0644, false);
        appender.setLayout(new Utils::Log::PatternLayout("%m%n"));
        appender.doAppend(Utils::Log::LogEvent("c", "before the roll-over", log4cpp::Priority::INFO, ""));
        appender.rollOver();
        appender.compressor().wait();
        appender.doAppend(Utils::Log::LogEvent("c", "after", log4cpp::Priority::INFO, ""));
    }
    int compressed = 0;
    for (const auto &entry : fs::directory_iterator(fs::path(daily).parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("daily.log.", 0) == 0) {
            EXPECT_EQ(entry.path().extension(), ".gz") << name;
            ++compressed;
        }
    }
    EXPECT_EQ(compressed, 1);
    EXPECT_EQ(fileText(daily), "after\n");

    const std::string sized = Utils::OSUtils::documentsFilePath("rotation/sized.log");
    {
        Utils::Log::RollingFileAppender appender("sized", sized, 10, 2, true, 0644, false);
        appender.setLayout(new Utils::Log::PatternLayout("%m%n"));
        for (const char *text : {"first line over ten", "second line over ten", "third line over ten"})
            appender.doAppend(Utils::Log::LogEvent("c", text, log4cpp::Priority::INFO, ""));
        appender.compressor().wait();
    }
    EXPECT_TRUE(fs::exists(sized + ".1.gz"));
    EXPECT_TRUE(fs::exists(sized + ".2.gz"));
    EXPECT_FALSE(fs::exists(sized + ".1"));
}

namespace {

// The category "Kept" at INFO to a file of its own (under the driver's home), one message a line.
std::string keptConfiguration(const std::string &file)
{
    return "log4cpp.category.Kept=INFO, kept\n"
           "log4cpp.appender.kept=FileAppender\n"
           "log4cpp.appender.kept.fileName=${RVK10_HOME}/" + file + "\n"
           "log4cpp.appender.kept.layout=PatternLayout\n"
           "log4cpp.appender.kept.layout.ConversionPattern=%m%n\n";
}

// Runs the step in a child process that then ends normally (std::exit): whether it did.
bool endsNormallyAfter(const std::function<void()> &step)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        step();
        std::exit(0);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}

// The system log over UDP: the lines of the categories that name it go to the host and port
// of the configuration with their syslog priority and name, as few messages, a line each,
// with the gravest priority among them; a line of ERROR or above sends what is kept, the
// logger's pass sends the rest; a handle's copy sends its own lines there too, and a message
// never carries the line's end.
TEST(Logger, RemoteSyslogAppenderSendsEveryLineToTheConfiguredHost)
{
    LoopbackSyslog syslog;
    ASSERT_NE(syslog.port(), 0);
    DefaultConfigurationAfterwards restore;
    configure("log4cpp.rootCategory=ERROR, remote\n"
              "log4cpp.category.FiscalPrinter=INFO, remote, file\n"
              "log4cpp.appender.file=FileAppender\n"
              "log4cpp.appender.file.fileName=suite10/logs/rvk10.log\n"
              "log4cpp.appender.file.layout=PatternLayout\n"
              "log4cpp.appender.file.layout.ConversionPattern=%p [%c] %m%n\n"
              "log4cpp.appender.remote=RemoteSyslogAppender\n"
              "log4cpp.appender.remote.syslogName=kitchen\n"
              "log4cpp.appender.remote.syslogHost=127.0.0.1\n"
              "log4cpp.appender.remote.portNumber=" + std::to_string(syslog.port()) + "\n"
              "log4cpp.appender.remote.facility=128\n"
              "log4cpp.appender.remote.layout=PatternLayout\n"
              "log4cpp.appender.remote.layout.ConversionPattern=%-5p [%c] %m%n\n");
    Logger::instance()->info("FiscalPrinter", L"%ls", L"чек открыт");
    Logger::instance()->debug("FiscalPrinter", L"%ls", L"below the level");
    Logger::instance()->error("RemoteRoot", L"%ls", L"an error of the root");
    // facility 128 (local0) with ERROR (3), the gravest of INFO (6) and ERROR
    EXPECT_EQ(syslog.next(), "<131>kitchen: INFO  [FiscalPrinter] чек открыт\nERROR [RemoteRoot] an error of the root");

    {
        Utils::Log::LogBatch call;
        Logger::instance()->info("FiscalPrinter", L"%ls", L"first of a call");
        Logger::instance()->warn("FiscalPrinter", L"%ls", L"second of a call");
    }
    // The file and the system log have them at the logger's next pass.
    Logger::instance()->thread_routine();
    EXPECT_NE(fileText(logFile("rvk10.log")).find("WARN [FiscalPrinter] second of a call"), std::string::npos);
    EXPECT_EQ(syslog.next(), "<132>kitchen: INFO  [FiscalPrinter] first of a call\nWARN  [FiscalPrinter] second of a call");

    // What a call has kept reaches the system log when the process ends normally in its middle.
    EXPECT_TRUE(endsNormallyAfter([] {
        // Never ended: the process exits in the middle of the call.
        [[maybe_unused]] static const auto *unfinished = new Utils::Log::LogBatch();
        Logger::instance()->info("FiscalPrinter", L"%ls", L"as the process ends");
    }));
    EXPECT_EQ(syslog.next(), "<134>kitchen: INFO  [FiscalPrinter] as the process ends");

    TestHandle named(L"R");
    ASSERT_NE(named.get(), nullptr);
    EXPECT_EQ(librvk_log_write_ex(named, L"FiscalPrinter", LIBRVK_LOG_WARN, L"line of handle R"), 0);
    Logger::instance()->flush();
    const std::vector<std::string> messages = syslog.until("line of handle R");
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().rfind("<132>kitchen: ", 0), 0u) << messages.back();
    EXPECT_NE(messages.back().find("WARN  [FiscalPrinter#R] line of handle R"), std::string::npos) << messages.back();
    EXPECT_NE(fileText(logFile("rvk10-R.log")).find("WARN [FiscalPrinter#R] line of handle R"), std::string::npos);
}

// A line goes to the file and the system log with the same text: the system log's pattern is
// the tail of the file's, and the line is formatted once for both; a pattern that differs from
// the file's in a width, or holds the processor time, is formatted on its own.
TEST(Logger, TheFileAndTheSystemLogWriteALineWithTheSameText)
{
    LoopbackSyslog syslog;
    ASSERT_NE(syslog.port(), 0);
    DefaultConfigurationAfterwards restore;
    const std::string shared = Utils::OSUtils::documentsFilePath("shared/shared.log");
    const std::string wider = Utils::OSUtils::documentsFilePath("shared/wider.log");
    std::remove(shared.c_str());
    std::remove(wider.c_str());
    const auto appender = [](const std::string &name, const std::string &type, const std::string &pattern) {
        return "log4cpp.appender." + name + "=" + type + "\n" + "log4cpp.appender." + name +
               ".layout=PatternLayout\nlog4cpp.appender." + name + ".layout.ConversionPattern=" + pattern + "\n";
    };
    configure("log4cpp.category.Shared=INFO, file, remote, wider\n" +
              appender("file", "FileAppender", "%d{%Y.%m.%d %H:%M:%S.%l} %t %-5p [%c] %m%n") +
              "log4cpp.appender.file.fileName=${RVK10_HOME}/shared/shared.log\n" +
              appender("remote", "RemoteSyslogAppender", "%t %-5p [%c] %m%n") +
              "log4cpp.appender.remote.syslogName=kitchen\nlog4cpp.appender.remote.syslogHost=127.0.0.1\n"
              "log4cpp.appender.remote.portNumber=" + std::to_string(syslog.port()) + "\n" +
              appender("wider", "FileAppender", "%t %-6p [%c] %m|%u%n") +
              "log4cpp.appender.wider.fileName=${RVK10_HOME}/shared/wider.log\n");
    const unsigned char bytes[] = {0x8A, 0x40};
    Logger::instance()->dumpPacket(Logger::Info, "Shared", L"send fiscal (%02X)", 0x8A, bytes, 2, "(%d bytes)", 2);
    Logger::instance()->warn("Shared", L"%ls", L"второй");
    Logger::instance()->flush();
    std::istringstream lines(fileText(shared));
    std::vector<std::string> tails;
    for (std::string line; std::getline(lines, line);) {
        // The date and time, then a space: the rest is the system log's line.
        ASSERT_GT(line.size(), 24u) << line;
        tails.push_back(line.substr(24));
    }
    ASSERT_EQ(tails.size(), 2u);
    EXPECT_NE(tails[0].find("INFO  [Shared] send fiscal (8A) 8A 40 (2 bytes)"), std::string::npos) << tails[0];
    EXPECT_EQ(syslog.next(), "<12>kitchen: " + tails[0] + "\n" + tails[1]);
    const std::string own = fileText(wider);
    EXPECT_NE(own.find(" INFO   [Shared] send fiscal (8A) 8A 40 (2 bytes)|"), std::string::npos) << own;
    EXPECT_NE(own.find(" WARN   [Shared] второй|"), std::string::npos) << own;
}

namespace {

// An appender that writes a line of its own the first time it is handed one (as an appender
// reporting a fault of its own would), and keeps the messages it was handed.
class LineWritingAppender : public log4cpp::AppenderSkeleton {
public:
    LineWritingAppender() : log4cpp::AppenderSkeleton("writing") {}
    void close() override {}
    bool requiresLayout() const override { return false; }
    void setLayout(log4cpp::Layout *) override {}
    std::vector<std::string> messages;

protected:
    void _append(const log4cpp::LoggingEvent &event) override
    {
        messages.push_back(event.message);
        if (messages.size() == 1)
            Logger::instance()->warn("Nested.Child", L"inner %ls %d", L"строка", 2);
    }
};

}

// A line written from an appender while another line is handed round is made in texts of its
// own: the outer line reaches the appenders after it (a file formatting it anew and one taking
// the text the first file made) as it was, and the inner line is written whole too.
TEST(Logger, ALineWrittenFromAnAppenderLeavesTheLineHandedRound)
{
    DefaultConfigurationAfterwards restore;
    const std::string first = Utils::OSUtils::documentsFilePath("nested/first.log");
    const std::string second = Utils::OSUtils::documentsFilePath("nested/second.log");
    std::remove(first.c_str());
    std::remove(second.c_str());
    const auto file = [](const std::string &name, const std::string &path) {
        return "log4cpp.appender." + name + "=FileAppender\nlog4cpp.appender." + name +
               ".layout=PatternLayout\nlog4cpp.appender." + name + ".layout.ConversionPattern=%-5p [%c] %m%n\n" +
               "log4cpp.appender." + name + ".fileName=${RVK10_HOME}/" + path + "\n";
    };
    configure("log4cpp.category.Nested=INFO, second\nlog4cpp.category.Nested.Child=INFO, first\n" +
              file("first", "nested/first.log") + file("second", "nested/second.log"));
    // The child's appenders, then its parent's: the first file, the writing appender, the second file.
    static LineWritingAppender writing;
    writing.messages.clear();
    Utils::Log::LogCategory &child = Logger::instance()->category("Nested.Child");
    child.setAdditivity(true);
    child.addAppender(&writing);
    const std::string outer(300, 'o');
    Logger::instance()->info("Nested.Child", L"outer %s счёт", outer.c_str());
    const unsigned char bytes[] = {0x01, 0xAB};
    Logger::instance()->dumpPacket(Logger::Info, "Nested.Child", L"send (%02X)", 0x1C, bytes, 2, "(%d bytes)", 2);
    Logger::instance()->flush();
    const std::string outerLine = "INFO  [Nested.Child] outer " + outer + " счёт\n";
    const std::string innerLine = "WARN  [Nested.Child] inner строка 2\n";
    const std::string dumpLine = "INFO  [Nested.Child] send (1C) 01 AB (2 bytes)\n";
    EXPECT_EQ(fileText(first), outerLine + innerLine + dumpLine);
    // The inner line reached the second file first: it was written while the outer one was handed round.
    EXPECT_EQ(fileText(second), innerLine + outerLine + dumpLine);
    EXPECT_EQ(writing.messages, (std::vector<std::string>{"outer " + outer + " счёт", "inner строка 2",
                                                          "send (1C) 01 AB (2 bytes)"}));
    child.removeAllAppenders();
}

// One appender the library cannot make (a type it does not know, a system log without a host)
// or a category naming an appender that is not there costs only that appender: every other
// appender and category is set up, and the fault is written to the log, naming it.
TEST(Logger, AnAppenderThatCannotBeMadeCostsNoOther)
{
    LoopbackSyslog syslog;
    ASSERT_NE(syslog.port(), 0);
    DefaultConfigurationAfterwards restore;
    const std::string own = Utils::OSUtils::documentsFilePath("unknown/after.log");
    std::remove(own.c_str());
    // Appenders are made in name order: "aaa" and "hostless" come before the others.
    configure("log4cpp.rootCategory=ERROR, aaa, file\n"
              "log4cpp.category.FiscalPrinter=INFO, aaa, missing, zz, remote\n"
              "log4cpp.appender.aaa=MysteryAppender\n"
              "log4cpp.appender.hostless=RemoteSyslogAppender\n"
              "log4cpp.appender.file=FileAppender\n"
              "log4cpp.appender.file.fileName=suite10/logs/rvk10.log\n"
              "log4cpp.appender.file.layout=PatternLayout\n"
              "log4cpp.appender.file.layout.ConversionPattern=%p [%c] %m%n\n"
              "log4cpp.appender.remote=RemoteSyslogAppender\n"
              "log4cpp.appender.remote.syslogHost=127.0.0.1\n"
              "log4cpp.appender.remote.portNumber=" + std::to_string(syslog.port()) + "\n"
              "log4cpp.appender.remote.layout=PatternLayout\n"
              "log4cpp.appender.remote.layout.ConversionPattern=%m\n"
              "log4cpp.appender.zz=FileAppender\n"
              "log4cpp.appender.zz.fileName=${RVK10_HOME}/unknown/after.log\n"
              "log4cpp.appender.zz.layout=PatternLayout\n"
              "log4cpp.appender.zz.layout.ConversionPattern=%m%n\n");
    Logger::instance()->info("FiscalPrinter", L"%ls", L"after the unknown one");
    Logger::instance()->error("CostsNoOther", L"%ls", L"root still writes");
    EXPECT_EQ(fileText(own), "after the unknown one\n");
    Logger::instance()->flush();
    EXPECT_EQ(syslog.next(), "<14>syslog: after the unknown one");
    const std::string log = fileText(logFile("rvk10.log"));
    EXPECT_NE(log.find("ERROR [CostsNoOther] root still writes"), std::string::npos);
    EXPECT_NE(log.find("ERROR [Logger] " + configPath() + ": appender aaa: unknown appender type \"MysteryAppender\""),
              std::string::npos) << log;
    EXPECT_NE(log.find("appender hostless: RemoteSyslogAppender without syslogHost"), std::string::npos);
    EXPECT_NE(log.find("category FiscalPrinter: no appender missing"), std::string::npos);
}

// The lines of a call are kept and written together; nothing kept is lost: an ERROR line is
// written at once with what came before it, a new configuration (which closes every
// appender) and the process's normal exit write what is kept.
TEST(Logger, KeptLinesAreWrittenInOrderAndNeverLost)
{
    DefaultConfigurationAfterwards restore;
    const std::string kept = Utils::OSUtils::documentsFilePath("kept/kept.log");
    std::remove(kept.c_str());
    const std::string configuration = keptConfiguration("kept/kept.log");
    configure(configuration);
    {
        Utils::Log::LogBatch call;
        Logger::instance()->info("Kept", L"%ls", L"one");
        Logger::instance()->info("Kept", L"%ls", L"two");
        Logger::instance()->error("Kept", L"%ls", L"three");
        EXPECT_EQ(fileText(kept), "one\ntwo\nthree\n");
        Logger::instance()->info("Kept", L"%ls", L"four");
        configure(configuration);
        EXPECT_EQ(fileText(kept), "one\ntwo\nthree\nfour\n");
        Logger::instance()->info("Kept", L"%ls", L"five");
    }
    // Kept past the call until the logger's next pass.
    Logger::instance()->thread_routine();
    EXPECT_EQ(fileText(kept), "one\ntwo\nthree\nfour\nfive\n");

    // A process that ends normally in the middle of a call.
    EXPECT_TRUE(endsNormallyAfter([] {
        // Never ended: the process exits in the middle of the call.
        [[maybe_unused]] static const auto *unfinished = new Utils::Log::LogBatch();
        Logger::instance()->info("Kept", L"%ls", L"six, as the process ends");
    }));
    EXPECT_EQ(fileText(kept), "one\ntwo\nthree\nfour\nfive\nsix, as the process ends\n");
}

// The lines of a call stay kept past its end while they are young; each of the moments that
// write what is kept puts them in the file, in order, with nothing lost: an ERROR line, the
// logger's pass, the close of a register, the destroy of a handle, a new configuration and the
// process's normal exit after the call.
TEST(Logger, LinesKeptPastACallReachTheFile)
{
    DefaultConfigurationAfterwards restore;
    const std::string kept = Utils::OSUtils::documentsFilePath("kept/past.log");
    std::remove(kept.c_str());
    const std::string configuration = keptConfiguration("kept/past.log");
    configure(configuration);

    // The process ends normally after a call, with its lines kept.
    EXPECT_TRUE(endsNormallyAfter([] {
        const Utils::Log::LogBatch call;
        Logger::instance()->info("Kept", L"%ls", L"before the exit");
    }));
    std::string expected = "before the exit\n";
    EXPECT_EQ(fileText(kept), expected);

    TestHandle handle;
    ASSERT_NE(handle.get(), nullptr);
    struct Moment {
        const char *name;
        std::function<void()> writes;
        // The line the moment writes itself, if any.
        const char *own;
    };
    const Moment moments[] = {
        {"an ERROR line", [&] { librvk_log_write_ex(handle, L"Kept", LIBRVK_LOG_ERROR, L"the error"); }, "the error\n"},
        {"the logger's pass", [] { Logger::instance()->thread_routine(); }, ""},
        {"the close of a register", [&] { librvk_close(handle); }, ""},
        {"the destroy of a handle", [] { TestHandle other; }, ""},
        {"a new configuration", [&] { configure(configuration); }, ""},
    };
    for (const Moment &moment : moments) {
        SCOPED_TRACE(moment.name);
        const std::wstring line = L"before " + Utils::Encodings::to_wchar(moment.name, Utils::Encodings::UTF8);
        ASSERT_EQ(librvk_log_write_ex(handle, L"Kept", LIBRVK_LOG_INFO, line.c_str()), 0);
        ASSERT_EQ(librvk_log_write_ex(handle, L"Kept", LIBRVK_LOG_WARN, L"and one more"), 0);
        moment.writes();
        expected += std::string("before ") + moment.name + "\nand one more\n" + moment.own;
        EXPECT_EQ(fileText(kept), expected);
    }
}
