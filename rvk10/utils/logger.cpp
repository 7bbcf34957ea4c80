#include "utils/logger.h"

#include <log4cpp/Appender.hh>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <new>
#include <sstream>
#include <vector>

#include "fiscal_printer/handles.h"
#include "fiscal_printer/path.h"
#include "utils/encodings.h"
#include "utils/log_batch.h"
#include "utils/log_category.h"
#include "utils/log_hierarchy.h"
#include "utils/log_line.h"
#include "utils/log_property_configurator.h"
#include "utils/log_registry.h"
#include "utils/mutex.h"
#include "utils/os_utils.h"
#include "utils/string_utils.h"
#include "utils/thread.h"
#include "utils/time_utils.h"
#include "utils/wide_format.h"

namespace Rvk10 {

using Utils::Encodings::to_char;
using Utils::Encodings::to_wchar;
using Utils::Encodings::UTF8;

struct Logger::Private {
    std::unique_ptr<Utils::Threading::Mutex> logMutex{Utils::Threading::Mutex::create()};
    std::mutex startStopMutex;
    std::wstring configPath;
    // The labels in UTF-8, as the lines carry them.
    std::map<std::wstring, std::string> labels;
    std::int64_t configTime = 0;
    std::unique_ptr<Utils::Threading::Thread> pollThread;
    bool polling = false;
    Utils::Log::LogHierarchy hierarchy;
    // Counts the changes of the categories' levels and parents (a configuration read, a
    // handle's copies wired, a copy made): a thread's cached level of a category holds while
    // the count is the one it was cached at.
    std::atomic<std::uint64_t> levelChanges{1};
};

namespace {

const std::string logPattern = "%d{%Y.%m.%d %H:%M:%S.%l} %t %-5p [%c] %m%n";

log4cpp::Priority::Value priorityOf(Logger::Level level)
{
    switch (level) {
    case Logger::Debug: return log4cpp::Priority::DEBUG;
    case Logger::Info: return log4cpp::Priority::INFO;
    case Logger::Warn: return log4cpp::Priority::WARN;
    default: return log4cpp::Priority::ERROR;
    }
}

// The date placeholders of a ".fileName" line: %Y, %m and %d of the moment of reading.
std::string withDate(std::string line)
{
    const std::tm now = Utils::TimeUtils::currentTimeTM();
    Utils::StringUtils::replace(line, "%Y", Utils::StringUtils::format("%d", now.tm_year + 1900));
    Utils::StringUtils::replace(line, "%m", Utils::StringUtils::format("%02d", now.tm_mon + 1));
    Utils::StringUtils::replace(line, "%d", Utils::StringUtils::format("%02d", now.tm_mday));
    return line;
}

void stopLoggerAtExit()
{
    Logger::instance()->stop();
    Logger::instance()->flush();
}

void logDump(Logger::Level level, const std::string &category, std::wstring_view title, const void *data, int size,
             int total)
{
    Logger::instance()->dump(level, category, title, data, size < 0 ? 0 : static_cast<std::size_t>(size),
                             total < 0 ? "(%d bytes total)" : "(%d/%d bytes)", size, total);
}

// The tail of a dump into buffer: the format with its "%d" marks (the usual case, written here)
// or any other printf conversions (through snprintf) filled with the two numbers; its length.
std::size_t formatTail(char *buffer, std::size_t capacity, const char *format, int first, int second)
{
    std::size_t length = 0;
    int used = 0;
    for (const char *c = format; *c; ++c) {
        if (*c == '%' && c[1] == 'd' && used < 2) {
            const auto [end, fault] = std::to_chars(buffer + length, buffer + capacity - 1, used++ ? second : first);
            if (fault != std::errc())
                break;
            length = static_cast<std::size_t>(end - buffer);
            ++c;
        } else if (*c == '%') {
            const int written = std::snprintf(buffer, capacity, format, first, second);
            return written < 0 ? 0 : std::min(static_cast<std::size_t>(written), capacity - 1);
        } else if (length + 1 < capacity) {
            buffer[length++] = *c;
        }
    }
    buffer[length] = '\0';
    return length;
}

// Appends a dump's title made of a format and a packet's id: its "%02X" marks (the packets'
// titles, written here) or any other printf conversion (through the wide format) filled with
// the id.
void appendTitle(std::string &out, std::wstring_view format, int id)
{
    static constexpr std::wstring_view idMark = L"%02X";
    for (std::size_t at = format.find(L'%'); at != std::wstring_view::npos;
         at = format.find(L'%', at + idMark.size())) {
        if (format.compare(at, idMark.size(), idMark) != 0) {
            Utils::wide_append_utf8(out, Utils::StringUtils::format(std::wstring(format).c_str(), id));
            return;
        }
    }
    static const char digits[] = "0123456789ABCDEF";
    char hex[2 * sizeof(unsigned)];
    std::size_t length = 0;
    for (auto value = static_cast<unsigned>(id); value != 0 || length < 2; value >>= 4)
        hex[length++] = digits[value & 0x0F];
    std::size_t from = 0;
    for (std::size_t at = format.find(idMark); at != std::wstring_view::npos; at = format.find(idMark, from)) {
        Utils::wide_append_utf8(out, format.substr(from, at - from));
        for (std::size_t i = length; i > 0; --i)
            out.push_back(hex[i - 1]);
        from = at + idMark.size();
    }
    Utils::wide_append_utf8(out, format.substr(from));
}

// The calling thread's categories by name, for the identifier it was linked to when they were
// found (categories are never deleted, so the pointers stay good).
struct CategoryCache {
    struct Entry {
        Utils::Log::LogCategory *category;
        // The category's level as of that count of level changes (0: not cached).
        std::uint64_t levelAt = 0;
        log4cpp::Priority::Value level = log4cpp::Priority::NOTSET;
    };
    std::wstring id;
    std::map<std::string, Entry, std::less<>> byName;
    // The entry category() or a level check found last, and its name, and the one found before
    // it: the lines of a stretch of work mostly come in one category after another, or in two
    // by turns (a command's line, its packets' lines).
    Entry *last = nullptr;
    const std::string *lastName = nullptr;
    Entry *previous = nullptr;
    const std::string *previousName = nullptr;

    Entry *find(const std::string &name)
    {
        if (lastName && *lastName == name)
            return last;
        if (previousName && *previousName == name) {
            std::swap(last, previous);
            std::swap(lastName, previousName);
            return last;
        }
        const auto found = byName.find(name);
        if (found == byName.end())
            return nullptr;
        remember(found);
        return last;
    }
    void remember(std::map<std::string, Entry, std::less<>>::iterator entry)
    {
        previous = last;
        previousName = lastName;
        last = &entry->second;
        lastName = &entry->first;
    }
    void clear()
    {
        byName.clear();
        last = nullptr;
        lastName = nullptr;
        previous = nullptr;
        previousName = nullptr;
    }
};

CategoryCache &categoryCache()
{
    thread_local CategoryCache cache;
    return cache;
}

// A text for a line being made: one of the texts the thread keeps from line to line (their memory
// stays), empty; a line made while that one is in use (written from an appender) gets a text of
// its own.
class LineBuffer {
public:
    enum Use { Message, Formatted };

    explicit LineBuffer(Use use) : m_use(use), m_kept(!taken()[use])
    {
        if (m_kept) {
            taken()[use] = true;
            kept()[use].clear();
        }
    }
    ~LineBuffer()
    {
        if (m_kept)
            taken()[m_use] = false;
    }
    LineBuffer(const LineBuffer &) = delete;
    LineBuffer &operator=(const LineBuffer &) = delete;

    std::string &text() { return m_kept ? kept()[m_use] : m_own; }

private:
    static std::string *kept()
    {
        thread_local std::string texts[2];
        return texts;
    }
    static bool *taken()
    {
        thread_local bool flags[2] = {false, false};
        return flags;
    }

    Use m_use;
    bool m_kept;
    std::string m_own;
};
}

std::string defaultConfig()
{
    const std::string logs = Utils::OSUtils::logDirectory().str();
    const std::string layout = "log4cpp.appender.%s.layout=PatternLayout\n";
    std::string text;
    text += "log4cpp.rootCategory=ERROR, file, nslog\n";
    text += "log4cpp.category.FiscalPrinter=INFO, file, nslog\n";
    text += "log4cpp.category.Transport=INFO, file, nslog\n";
    text += "log4cpp.category.EthernetOverTransport=INFO, ofd, nslog\n";
    text += "log4cpp.category.DeviceDebug=INFO, device_debug, nslog\n";
    text += "log4cpp.category.1C=INFO, file1C, nslog\n";
    text += "\n";
    text += "log4cpp.appender.console=ConsoleAppender\n";
    text += "log4cpp.appender.console.layout=PatternLayout\n";
    text += "log4cpp.appender.console.layout.ConversionPattern=" + logPattern + "\n";
    text += "\n";
    text += "log4cpp.appender.nslog=NSLogAppender\n";
    text += "log4cpp.appender.nslog.layout=PatternLayout\n";
    text += "log4cpp.appender.nslog.layout.ConversionPattern=%t %-5p [%c] %m%n\n";
    const std::pair<const char *, const char *> files[] = {
        {"file", "rvk10.log"}, {"ofd", "ofd.log"}, {"device_debug", "device_debug.log"}, {"file1C", "rvk1C.log"}};
    for (const auto &[name, file] : files) {
        const std::string prefix = std::string("log4cpp.appender.") + name;
        text += "\n";
        text += prefix + "=DailyRollingFileAppender\n";
        text += prefix + ".fileName=" + (filesystem::path(logs) / filesystem::path(file)).str() + "\n";
        text += prefix + ".maxDaysKeep=14\n";
        text += prefix + ".layout=PatternLayout\n";
        text += prefix + ".layout.ConversionPattern=" + logPattern + "\n";
    }
    text += "\n";
    return text;
}

std::wstring lutHexString(const unsigned char *data, int length)
{
    std::wstring text;
    if (length <= 0 || !data)
        return text;
    static const wchar_t digits[] = L"0123456789ABCDEF";
    text.reserve(static_cast<std::size_t>(length) * 3);
    for (int i = 0; i < length; ++i) {
        text.push_back(digits[data[i] >> 4]);
        text.push_back(digits[data[i] & 0x0F]);
        text.push_back(L' ');
    }
    return text;
}

void log_dmp_info(const std::string &category, std::wstring_view title, const void *data, int size, int total)
{
    logDump(Logger::Info, category, title, data, size, total);
}

void log_dmp_debug(const std::string &category, std::wstring_view title, const void *data, int size, int total)
{
    logDump(Logger::Debug, category, title, data, size, total);
}

void log_dmp_warn(const std::string &category, std::wstring_view title, const void *data, int size, int total)
{
    logDump(Logger::Warn, category, title, data, size, total);
}

void log_dmp_error(const std::string &category, std::wstring_view title, const void *data, int size, int total)
{
    logDump(Logger::Error, category, title, data, size, total);
}

Logger *Logger::instance()
{
    // Made once and never destroyed: threads may still log while the process ends.
    static Logger *logger = [] {
        auto *created = new Logger();
        std::atexit(stopLoggerAtExit);
        return created;
    }();
    return logger;
}

Logger::Logger() : d(std::make_unique<Private>())
{
    reconfigure();
    d->pollThread.reset(Utils::Threading::Thread::create(this, "LOGPOLL"));
}

Logger::~Logger()
{
    stop();
}

void Logger::start()
{
    std::lock_guard<std::mutex> lock(d->startStopMutex);
    if (d->polling)
        return;
    d->pollThread->start(5000, -1);
    d->polling = true;
}

void Logger::stop()
{
    std::lock_guard<std::mutex> lock(d->startStopMutex);
    if (!d->polling)
        return;
    d->pollThread->stop();
    d->polling = false;
}

bool Logger::isPolling() const
{
    std::lock_guard<std::mutex> lock(d->startStopMutex);
    return d->polling;
}

std::wstring Logger::configPath() const
{
    Utils::Threading::ScopedMutex guard(d->logMutex);
    return d->configPath;
}

void Logger::reconfigure()
{
    {
        Utils::Threading::ScopedMutex guard(d->logMutex);
        d->configPath = to_wchar(Utils::OSUtils::configFile().str(), UTF8);
        d->configTime = 0;
    }
    readConfig();
}

void Logger::readConfig()
{
    // The live handles' identifiers are taken before the log mutex: a handle being created
    // holds the registry while it logs, so the registry is never asked under the log mutex.
    const std::vector<std::wstring> ids = handles()->getAllIds();
    Utils::Threading::ScopedMutex guard(d->logMutex);
    const std::string path = to_char(d->configPath, UTF8);
    std::string text;
    std::ifstream input(path, std::ios::binary);
    if (!input) {
        // Written beside and put in place once whole: a file cut short (a full disk) would
        // be read at every later start. When it cannot be written, the default is used
        // from here and the file is asked for again at the next start.
        text = defaultConfig();
        Utils::OSUtils::replaceFileWhole(path, {text});
    } else {
        std::string line;
        while (std::getline(input, line)) {
            if (line.find(".fileName") != std::string::npos) {
                line = withDate(line);
                const std::vector<std::string> parts = Utils::StringUtils::split(line, "=", false);
                if (parts.size() == 2) {
                    const std::wstring value = Utils::StringUtils::replaceVariables(
                        Utils::StringUtils::trim(to_wchar(parts[1], UTF8), true, true, L" "));
                    const filesystem::path file(Utils::OSUtils::documentsFilePath(to_char(value, UTF8)));
                    filesystem::create_directories(file.parent_path());
                }
            }
            text += line + "\n";
        }
    }
    d->hierarchy.reset();
    // A fault costs only its appender or category; the rest is set up, and each fault is
    // written to the log once the configuration is in place.
    std::vector<std::string> faults;
    try {
        faults = Utils::Log::PropertyConfigurator::configure(text, d->hierarchy);
    } catch (const std::exception &error) {
        faults.push_back(error.what());
    }
    // A category the configuration names writes only to its own appenders; any other one (a
    // category named by an earlier configuration only, or never named) takes the root's level
    // and appenders.
    for (Utils::Log::LogCategory *category : d->hierarchy.categories())
        if (!category->name().empty() && category->configured())
            category->setAdditivity(false);
    d->configTime = Utils::OSUtils::getFileLastWriteTime(d->configPath);
    ++d->levelChanges;
    for (const std::wstring &id : ids)
        initNamedObjectLogger(id);
    for (const std::string &fault : faults)
        error("Logger", L"%ls: %ls", d->configPath.c_str(), to_wchar(fault, UTF8).c_str());
}

void Logger::flush()
{
    Utils::Threading::ScopedMutex guard(d->logMutex);
    Utils::Log::LogBatch::writeAll(true);
}

void Logger::endBatch()
{
    Utils::Threading::ScopedMutex guard(d->logMutex);
    Utils::Log::LogBatch::writeAll(false);
}

void Logger::thread_routine()
{
    // Lines kept by a call that runs long are written within one pass.
    flush();
    std::wstring path;
    std::int64_t stamp;
    {
        Utils::Threading::ScopedMutex guard(d->logMutex);
        path = d->configPath;
        stamp = d->configTime;
    }
    const std::int64_t modified = Utils::OSUtils::getFileLastWriteTime(path);
    if (modified == 0 || modified != stamp)
        readConfig();
}

Utils::Log::LogCategory &Logger::category(const std::string &name)
{
    Utils::Threading::ScopedMutex guard(d->logMutex);
    CategoryCache &cache = categoryCache();
    // The identifier is copied only when the thread was linked to another one since.
    if (!Utils::Log::isCurrentThreadRegisteredId(cache.id)) {
        cache.clear();
        cache.id = Utils::Log::getCurrentThreadRegisteredId();
    }
    if (CategoryCache::Entry *cached = cache.find(name))
        return *cached->category;
    const std::string id = to_char(cache.id, UTF8);
    Utils::Log::LogCategory *result;
    if (id.empty()) {
        result = &d->hierarchy.getInstance(name);
    } else {
        const std::string fullName = name + "#" + id;
        const bool existed = d->hierarchy.exists(fullName) != nullptr;
        result = &d->hierarchy.getInstance(fullName);
        if (!existed && result->parent()) {
            result->setParent(&d->hierarchy.getInstance(result->parent()->name() + "#" + id));
            ++d->levelChanges;
        }
    }
    cache.remember(cache.byName.emplace(name, CategoryCache::Entry{result}).first);
    return *result;
}

void Logger::initNamedObjectLogger(const std::wstring &id)
{
    if (id.empty())
        return;
    Utils::Threading::ScopedMutex guard(d->logMutex);
    const std::string suffix = to_char(id, UTF8);
    // Only the configured categories are copied: going through the copies of every other
    // identifier would make each new handle slower than the last.
    const std::vector<Utils::Log::LogCategory *> listed = d->hierarchy.configuredCategories();
    Utils::Log::LogCategory *handleRoot = &d->hierarchy.root();
    d->hierarchy.appenders().cloneAppenders(suffix);
    for (Utils::Log::LogCategory *source : listed) {
        const bool isRoot = source == &d->hierarchy.root();
        Utils::Log::LogCategory &copy = d->hierarchy.getInstance(source->name() + "#" + suffix);
        if (!copy.appenders().empty()) {
            if (isRoot)
                handleRoot = &copy;
            continue;
        }
        if (isRoot) {
            copy.setParent(nullptr);
            handleRoot = &copy;
        } else {
            // A copy writes where its category writes: to its own appenders when the
            // configuration names it, else to the handle root's.
            copy.setParent(handleRoot);
            copy.setAdditivity(source->additivity());
        }
        copy.setPriority(source->priority());
        for (log4cpp::Appender *appender : source->appenders())
            copy.addAppender(d->hierarchy.appenders().find(appender->getName() + "#" + suffix));
    }
    ++d->levelChanges;
}

void Logger::releaseNamedObjectLogger(const std::wstring &id)
{
    if (id.empty())
        return;
    Utils::Threading::ScopedMutex guard(d->logMutex);
    d->hierarchy.appenders().releaseCopiesFiles(to_char(id, UTF8));
}

bool Logger::canNameLogFilesFor(const std::wstring &id)
{
    if (id.empty())
        return true;
    Utils::Threading::ScopedMutex guard(d->logMutex);
    return d->hierarchy.appenders().copiesCanNameFiles(to_char(id, UTF8));
}

void Logger::setCurrentLabel(const wchar_t *label)
{
    Utils::Threading::ScopedMutex guard(d->logMutex);
    d->labels[Utils::Log::getCurrentThreadRegisteredId()] = label ? to_char(label, UTF8) : std::string();
}

bool Logger::isEnabled(Level level, const std::string &categoryName)
{
    const Known known = knownLevel(level, categoryName);
    if (known != Known::Nothing)
        return known == Known::Written;
    Utils::Threading::ScopedMutex guard(d->logMutex);
    return enabledCategory(level, categoryName) != nullptr;
}

Logger::Known Logger::knownLevel(Level level, const std::string &name) const
{
    const std::uint64_t changes = d->levelChanges.load(std::memory_order_acquire);
    CategoryCache &cache = categoryCache();
    const CategoryCache::Entry *cached = cache.find(name);
    if (!cached || cached->levelAt != changes || !Utils::Log::isCurrentThreadRegisteredId(cache.id))
        return Known::Nothing;
    return cached->level >= priorityOf(level) ? Known::Written : Known::Dropped;
}

Utils::Log::LogCategory *Logger::enabledCategory(Level level, const std::string &name)
{
    // Under the mutex the count of level changes holds still: a level the thread cached at
    // this count, for the identifier it is linked to now, is the category's level.
    CategoryCache &cache = categoryCache();
    CategoryCache::Entry *cached = Utils::Log::isCurrentThreadRegisteredId(cache.id) ? cache.find(name) : nullptr;
    if (!cached || cached->levelAt != d->levelChanges.load(std::memory_order_relaxed)) {
        // Finding the category may make a handle's copy of it, which counts as a change.
        Utils::Log::LogCategory &target = category(name);
        cached = categoryCache().last;
        cached->level = target.chainedPriority();
        cached->levelAt = d->levelChanges.load(std::memory_order_relaxed);
    }
    return cached->level >= priorityOf(level) ? cached->category : nullptr;
}

void Logger::emit(Level level, Utils::Log::LogCategory &target, const std::string &message)
{
    // The identifier the category was just chosen for (category()).
    const auto label = d->labels.find(categoryCache().id);
    // Never destroyed, as the logger: lines may still come while the process ends.
    static const std::string *const none = new std::string();
    const std::string &text = label == d->labels.end() ? *none : label->second;
    if (target.label() != text)
        target.setLabel(text);
    const Utils::Log::LogLine line(target.name(), message, priorityOf(level), target.label());
    // The text the layouts make of the line once.
    LineBuffer formatted(LineBuffer::Formatted);
    line.formatted.text = &formatted.text();
    target.callAppenders(line);
}

void Logger::log(Level level, const std::string &categoryName, const wchar_t *format, va_list args)
{
    // Lines are written from destructors and error handlers too: a line that finds no memory
    // is dropped, it never throws at its writer.
    try {
        if (knownLevel(level, categoryName) == Known::Dropped)
            return;
        Utils::Threading::ScopedMutex guard(d->logMutex);
        Utils::Log::LogCategory *target = enabledCategory(level, categoryName);
        if (!target)
            return;
        // Formatted straight into UTF-8.
        LineBuffer message(LineBuffer::Message);
        Utils::wide_vformat_utf8(message.text(), format, args);
        emit(level, *target, message.text());
    } catch (const std::bad_alloc &) {
    }
}

void Logger::writeBuilt(Level level, const std::string &categoryName, void (*build)(void *, std::string &),
                        void *context)
{
    try {
        if (!isEnabled(level, categoryName))
            return;
        // Built before the log mutex is taken: a builder may take locks of its own.
        LineBuffer message(LineBuffer::Message);
        build(context, message.text());
        Utils::Threading::ScopedMutex guard(d->logMutex);
        if (Utils::Log::LogCategory *target = enabledCategory(level, categoryName))
            emit(level, *target, message.text());
    } catch (const std::bad_alloc &) {
    }
}

void Logger::dump(Level level, const std::string &categoryName, std::wstring_view title, const void *data,
                  std::size_t size, const char *tailFormat, int first, int second)
{
    dumpLine(level, categoryName, title, nullptr, data, size, tailFormat, first, second);
}

void Logger::dumpPacket(Level level, const std::string &categoryName, std::wstring_view titleFormat, int titleId,
                        const void *data, std::size_t size, const char *tailFormat, int first, int second)
{
    dumpLine(level, categoryName, titleFormat, &titleId, data, size, tailFormat, first, second);
}

void Logger::dumpLine(Level level, const std::string &categoryName, std::wstring_view title, const int *titleId,
                      const void *data, std::size_t size, const char *tailFormat, int first, int second)
{
    try {
        if (knownLevel(level, categoryName) == Known::Dropped)
            return;
        Utils::Threading::ScopedMutex guard(d->logMutex);
        Utils::Log::LogCategory *target = enabledCategory(level, categoryName);
        if (!target)
            return;
        // The title and the bytes go straight into the UTF-8 line: two upper-case digits and a
        // space a byte.
        static const char digits[] = "0123456789ABCDEF";
        char tail[64];
        const std::size_t tailSize = formatTail(tail, sizeof tail, tailFormat, first, second);
        const auto *bytes = static_cast<const unsigned char *>(data);
        const std::size_t shown = bytes ? size : 0;
        LineBuffer buffer(LineBuffer::Message);
        std::string &message = buffer.text();
        message.reserve(title.size() + 1 + shown * 3 + tailSize + 8);
        if (titleId)
            appendTitle(message, title, *titleId);
        else
            Utils::wide_append_utf8(message, title);
        const std::size_t at = message.size();
        message.resize(at + 1 + shown * 3 + tailSize);
        char *out = message.data() + at;
        *out++ = ' ';
        for (std::size_t i = 0; i < shown; ++i) {
            *out++ = digits[bytes[i] >> 4];
            *out++ = digits[bytes[i] & 0x0F];
            *out++ = ' ';
        }
        std::memcpy(out, tail, tailSize);
        emit(level, *target, message);
    } catch (const std::bad_alloc &) {
    }
}

#define RVK10_LOGGER_LEVEL(method, level)                                                                              \
    void Logger::method(const std::string &categoryName, const wchar_t *format, ...)                                  \
    {                                                                                                                  \
        va_list args;                                                                                                  \
        va_start(args, format);                                                                                        \
        log(level, categoryName, format, args);                                                                        \
        va_end(args);                                                                                                  \
    }

RVK10_LOGGER_LEVEL(debug, Debug)
RVK10_LOGGER_LEVEL(info, Info)
RVK10_LOGGER_LEVEL(warn, Warn)
RVK10_LOGGER_LEVEL(error, Error)

#undef RVK10_LOGGER_LEVEL

Utils::Log::LogCategory &getCategory(const std::string &name)
{
    return Logger::instance()->category(name);
}

}
