#include "utils/log_pattern_layout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <log4cpp/LoggingEvent.hh>
#include <log4cpp/Priority.hh>
#include <map>
#include <mutex>
#include <sstream>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "utils/log_event.h"
#include "utils/log_line.h"
#include "utils/string_utils.h"
#include "utils/thread_names.h"

namespace Rvk10::Utils::Log {

const char *const PatternLayout::BASIC_PATTERN = "%R %p %c %x: %m%n";
const char *const PatternLayout::SIMPLE_PATTERN = "%p - %m%n";
const char *const PatternLayout::PASS_THROUGH_PATTERN = "%m";

struct PatternLayout::Component {
    char conversion = 0;       // 0: literal text
    std::string text;          // literal text, or the option between braces
    bool leftAlign = false;
    int minWidth = 0;
    int maxWidth = -1;
    // A date's strftime pattern (the milliseconds marked) and the number every layout knows
    // that pattern by.
    std::string datePattern;
    std::uint32_t dateId = 0;
};

// A component as layOut takes it: what it shows and its width, side by side with the others.
struct PatternLayout::Step {
    enum Field : std::uint8_t { Text, Message, Category, Priority, Thread, Ndc, Label, Process, Date };
    Field field = Text;
    bool leftAlign = false;
    std::size_t minWidth = 0;
    int maxWidth = -1;
    std::string_view text;
    const Component *component = nullptr;
};

namespace {

std::string jsonLiteral(const std::string &message)
{
    std::string result = "\"";
    for (char c : message) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': result += "\\\""; break;
        case '\\': result += "\\\\"; break;
        case '\b': result += "\\b"; break;
        case '\f': result += "\\f"; break;
        case '\n': result += "\\n"; break;
        case '\r': result += "\\r"; break;
        case '\t': result += "\\t"; break;
        default:
            if (u < 0x20)
                result += StringUtils::format("\\u%04X", static_cast<unsigned>(u));
            else
                result.push_back(c);
        }
    }
    result.push_back('"');
    return result;
}

// Where the milliseconds go in a date's strftime pattern.
constexpr char millisecondsMark = '\x01';

// The strftime pattern of a date option, the milliseconds marked.
std::string datePatternOf(const std::string &option)
{
    std::string pattern = option;
    if (pattern.empty() || pattern == "ISO8601")
        pattern = "%Y-%m-%d %H:%M:%S,%l";
    else if (pattern == "ABSOLUTE")
        pattern = "%H:%M:%S,%l";
    else if (pattern == "DATE")
        pattern = "%d %b %Y %H:%M:%S,%l";
    StringUtils::replace(pattern, "%l", std::string(1, millisecondsMark));
    return pattern;
}

// The number of a date pattern, the same for every layout that has it (never 0).
std::uint32_t datePatternId(const std::string &pattern)
{
    static std::mutex mutex;
    static std::map<std::string, std::uint32_t> ids;
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = ids.find(pattern);
    if (found != ids.end())
        return found->second;
    const auto id = static_cast<std::uint32_t>(ids.size() + 1);
    ids.emplace(pattern, id);
    return id;
}

// A date's text for one second, with where the milliseconds go in it: strftime runs once a
// second per thread and pattern (the layouts that share a pattern share its text).
struct SecondText {
    std::uint32_t pattern = 0;
    std::int64_t seconds = 0;
    std::string text;
    std::vector<std::size_t> marks;

    std::size_t size() const { return text.size() + 2 * marks.size(); }
    // Writes size() characters.
    void write(char *into, int microseconds) const
    {
        const int milliseconds = microseconds / 1000;
        const char digits[3] = {static_cast<char>('0' + milliseconds / 100 % 10), static_cast<char>('0' + milliseconds / 10 % 10),
                                static_cast<char>('0' + milliseconds % 10)};
        std::size_t from = 0;
        for (const std::size_t mark : marks) {
            std::memcpy(into, text.data() + from, mark - from);
            into += mark - from;
            std::memcpy(into, digits, 3);
            into += 3;
            from = mark + 1;
        }
        std::memcpy(into, text.data() + from, text.size() - from);
    }
};

const SecondText &secondText(const PatternLayout::Component &component, std::int64_t seconds)
{
    // A few patterns at a time (a layout with dates of two patterns, two layouts of other
    // patterns), each in its place.
    thread_local SecondText texts[4];
    SecondText &last = texts[(component.dateId - 1) % 4];
    if (last.pattern != component.dateId || last.seconds != seconds) {
        const auto t = static_cast<time_t>(seconds);
        std::tm local {};
        ::localtime_r(&t, &local);
        char text[256];
        const std::size_t length = std::strftime(text, sizeof text, component.datePattern.c_str(), &local);
        last.text.assign(text, length);
        last.marks.clear();
        for (std::size_t mark = last.text.find(millisecondsMark); mark != std::string::npos;
             mark = last.text.find(millisecondsMark, mark + 1))
            last.marks.push_back(mark);
        last.pattern = component.dateId;
        last.seconds = seconds;
    }
    return last;
}

// The text the steps before the message made of the last line a layout laid out on this
// thread, with the fields it was made of: a line whose fields are the same (its millisecond
// aside) takes it as it stands, its milliseconds written in.
struct KeptPrefix {
    std::uint64_t layout = 0;
    std::int64_t seconds = 0;
    log4cpp::Priority::Value priority = 0;
    std::string category;
    std::string threadLabel;
    std::string ndc;
    std::string label;
    std::string processId;
    std::string text;
    // Where each step begins in the text, and where the milliseconds go.
    std::uint32_t starts[LogLine::Formatted::maxComponents] = {};
    std::uint32_t milliseconds[4] = {};
    std::size_t millisecondCount = 0;
};

// The last two texts of a layout: the lines of a stretch of work mostly come in one category
// after another, or in two by turns (a command's line, its packets' lines).
struct KeptPrefixes {
    KeptPrefix texts[2];
    // The one to replace next: the one not taken last.
    std::size_t older = 0;
};

KeptPrefixes &keptPrefixes(std::uint64_t layout)
{
    // A few layouts at a time (the file's, a handle's copies of it), each in its place.
    thread_local KeptPrefixes kept[4];
    return kept[layout % 4];
}

bool shows(unsigned fields, PatternLayout::Step::Field field)
{
    return (fields >> field) & 1U;
}

// Whether the kept text was made of the line's fields: for each field the steps show, the same
// text (a name changed in place is compared by what it says).
bool madeOf(const KeptPrefix &kept, unsigned fields, const LogLine &line)
{
    using Step = PatternLayout::Step;
    return (!shows(fields, Step::Date) || kept.seconds == line.seconds) &&
           (!shows(fields, Step::Priority) || kept.priority == line.priority) &&
           (!shows(fields, Step::Category) || kept.category == line.category) &&
           (!shows(fields, Step::Thread) || kept.threadLabel == line.threadLabel) &&
           (!shows(fields, Step::Ndc) || kept.ndc == line.ndc) &&
           (!shows(fields, Step::Label) || kept.label == line.label) &&
           (!shows(fields, Step::Process) || kept.processId == line.processId);
}

void writeMilliseconds(char *into, int microseconds)
{
    const int milliseconds = microseconds / 1000;
    into[0] = static_cast<char>('0' + milliseconds / 100 % 10);
    into[1] = static_cast<char>('0' + milliseconds / 10 % 10);
    into[2] = static_cast<char>('0' + milliseconds % 10);
}

// Appends the date and time of the component.
void appendDate(std::string &out, const PatternLayout::Component &component, std::int64_t seconds, int microseconds)
{
    const SecondText &date = secondText(component, seconds);
    const std::size_t at = out.size();
    out.resize(at + date.size());
    date.write(out.data() + at, microseconds);
}

std::string categoryText(const std::string &name, const std::string &option)
{
    if (option.empty())
        return name;
    const int keep = std::atoi(option.c_str());
    if (keep <= 0)
        return name;
    std::size_t position = name.size();
    for (int i = 0; i < keep; ++i) {
        const std::size_t dot = name.rfind('.', position == 0 ? 0 : position - 1);
        if (dot == std::string::npos || position == 0)
            return name;
        position = dot;
    }
    return name.substr(position + 1);
}


// Whether two components format a line alike.
bool sameComponent(const PatternLayout::Component &a, const PatternLayout::Component &b)
{
    return a.conversion == b.conversion && a.text == b.text && a.leftAlign == b.leftAlign &&
           a.minWidth == b.minWidth && a.maxWidth == b.maxWidth;
}

// Appends one component of a pattern for the line.
void appendComponent(std::string &result, const PatternLayout::Component &component, const LogLine &line)
{
    // Fields are taken where they are and copied once, into the line.
    std::string owned;
    std::string_view value;
    switch (component.conversion) {
    case 0:
        result += component.text;
        return;
    case 'm':
        value = line.message;
        break;
    case 'c':
        if (component.text.empty())
            value = line.category;
        else
            value = owned = categoryText(std::string(line.category), component.text);
        break;
    case 'd': {
        // Without a width the date goes straight into the line.
        const bool plain = component.minWidth == 0 && component.maxWidth < 0;
        std::string &into = plain ? result : owned;
        appendDate(into, component, line.seconds, line.microseconds);
        if (plain)
            return;
        value = owned;
        break;
    }
    case 'j':
        value = owned = jsonLiteral(std::string(line.message));
        break;
    case 'n':
        value = "\n";
        break;
    case 'p':
        value = log4cpp::Priority::getPriorityName(line.priority);
        break;
    case 'r': {
        const log4cpp::TimeStamp &start = log4cpp::TimeStamp::getStartTime();
        value = owned = std::to_string((line.seconds - start.getSeconds()) * 1000LL +
                                       (line.microseconds / 1000 - start.getMilliSeconds()));
        break;
    }
    case 'R':
        value = owned = std::to_string(line.seconds);
        break;
    case 't':
        value = line.threadLabel;
        break;
    case 'u':
        value = owned = std::to_string(static_cast<long long>(std::clock()));
        break;
    case 'x':
        value = line.ndc;
        break;
    case 'L':
        value = line.label;
        break;
    case 'P':
        value = line.processId;
        break;
    default:
        return;
    }
    if (component.maxWidth >= 0 && value.size() > static_cast<std::size_t>(component.maxWidth))
        value = value.substr(0, static_cast<std::size_t>(component.maxWidth));
    const std::size_t fill =
        value.size() < static_cast<std::size_t>(component.minWidth) ? component.minWidth - value.size() : 0;
    // Most fields are as wide as their width or have none: no fill to add.
    if (fill != 0 && !component.leftAlign)
        result.append(fill, ' ');
    result.append(value);
    if (fill != 0 && component.leftAlign)
        result.append(fill, ' ');
}

// The field layOut shows for the component, or false where it takes another road: a field
// that is not already text somewhere, or a date with a width.
bool stepField(const PatternLayout::Component &component, PatternLayout::Step::Field &field)
{
    using Step = PatternLayout::Step;
    switch (component.conversion) {
    case 0: field = Step::Text; return true;
    case 'n': field = Step::Text; return true;
    case 'm': field = Step::Message; return true;
    case 'p': field = Step::Priority; return true;
    case 't': field = Step::Thread; return true;
    case 'x': field = Step::Ndc; return true;
    case 'L': field = Step::Label; return true;
    case 'P': field = Step::Process; return true;
    case 'c':
        field = Step::Category;
        return component.text.empty();
    case 'd':
        field = Step::Date;
        return component.minWidth == 0 && component.maxWidth < 0;
    default:
        return false;
    }
}

// The number of the next pattern set (never 0).
std::uint64_t nextPatternId()
{
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}
}

PatternLayout::PatternLayout() : PatternLayout(BASIC_PATTERN) {}

PatternLayout::PatternLayout(const std::string &pattern)
{
    setConversionPattern(pattern);
}

PatternLayout::~PatternLayout() = default;

PatternLayout *PatternLayout::clone() const
{
    return new PatternLayout(m_pattern);
}

void PatternLayout::clearConversionPattern()
{
    m_components.clear();
    m_pattern.clear();
    m_changing = false;
    m_direct = false;
    m_steps.clear();
    m_dates = 0;
    m_prefixSteps = 0;
    m_prefixFields = 0;
    m_id = nextPatternId();
    m_lastTail = 0;
}

void PatternLayout::setConversionPattern(const std::string &pattern)
{
    clearConversionPattern();
    m_pattern = pattern;
    std::string literal;
    auto flush = [&] {
        if (!literal.empty()) {
            auto component = std::make_unique<Component>();
            component->text = literal;
            m_components.push_back(std::move(component));
            literal.clear();
        }
    };
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 >= pattern.size()) {
            literal.push_back(pattern[i]);
            continue;
        }
        auto component = std::make_unique<Component>();
        ++i;
        if (pattern[i] == '-') {
            component->leftAlign = true;
            ++i;
        }
        while (i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9')
            component->minWidth = component->minWidth * 10 + (pattern[i++] - '0');
        if (i < pattern.size() && pattern[i] == '.') {
            component->maxWidth = 0;
            ++i;
            while (i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9')
                component->maxWidth = component->maxWidth * 10 + (pattern[i++] - '0');
        }
        if (i >= pattern.size())
            break;
        const char conversion = pattern[i];
        if (conversion == '%') {
            literal.push_back('%');
            continue;
        }
        component->conversion = conversion;
        m_changing = m_changing || conversion == 'u';
        if (i + 1 < pattern.size() && pattern[i + 1] == '{') {
            const std::size_t close = pattern.find('}', i + 2);
            if (close != std::string::npos) {
                component->text = pattern.substr(i + 2, close - i - 2);
                i = close;
            }
        }
        if (conversion == 'd') {
            component->datePattern = datePatternOf(component->text);
            component->dateId = datePatternId(component->datePattern);
        }
        flush();
        m_components.push_back(std::move(component));
    }
    flush();
    m_direct = m_components.size() <= LogLine::Formatted::maxComponents;
    for (const auto &component : m_components) {
        Step step;
        m_direct = m_direct && stepField(*component, step.field);
        step.leftAlign = component->leftAlign;
        step.minWidth = static_cast<std::size_t>(component->minWidth);
        step.maxWidth = component->maxWidth;
        step.text = component->conversion == 'n' ? std::string_view("\n") : std::string_view(component->text);
        step.component = component.get();
        m_dates += step.field == Step::Date ? 1 : 0;
        m_steps.push_back(step);
    }
    if (!m_direct) {
        m_steps.clear();
        return;
    }
    // The steps before the first message, where there is one; they are kept with the
    // milliseconds of one date at most, in four places at most.
    std::size_t before = 0;
    unsigned fields = 0;
    for (; before < m_steps.size() && m_steps[before].field != Step::Message; ++before) {
        const Step &step = m_steps[before];
        fields |= 1U << step.field;
        if (step.field == Step::Date &&
            std::count(step.component->datePattern.begin(), step.component->datePattern.end(), millisecondsMark) > 4)
            return;
    }
    if (before == m_steps.size() || m_dates > 1)
        return;
    m_prefixSteps = before;
    m_prefixFields = fields;
}

std::string PatternLayout::format(const log4cpp::LoggingEvent &event)
{
    std::string result;
    result.reserve(event.message.size() + 96);
    appendTo(result, event);
    return result;
}

void PatternLayout::appendTo(std::string &result, const log4cpp::LoggingEvent &event) const
{
    appendTo(result, LogLine(event));
}

void PatternLayout::appendTo(std::string &result, const LogLine &line) const
{
    if (m_direct) {
        layOut(result, line, nullptr);
        return;
    }
    for (const auto &component : m_components)
        appendComponent(result, *component, line);
}

void PatternLayout::layOut(std::string &out, const LogLine &line, std::uint32_t *starts) const
{
    constexpr std::size_t most = LogLine::Formatted::maxComponents;
    const std::size_t count = m_steps.size();
    // The steps before the message as the last line made them, where its fields are the same.
    std::size_t first = 0;
    KeptPrefix *kept = nullptr;
    if (m_prefixSteps != 0) {
        KeptPrefixes &texts = keptPrefixes(m_id);
        for (std::size_t at = 0; at < 2 && !first; ++at) {
            const KeptPrefix &text = texts.texts[at];
            if (text.layout != m_id || !madeOf(text, m_prefixFields, line))
                continue;
            const std::size_t from = out.size();
            out.append(text.text);
            for (std::size_t i = 0; i < text.millisecondCount; ++i)
                writeMilliseconds(out.data() + from + text.milliseconds[i], line.microseconds);
            if (starts)
                for (std::size_t i = 0; i < m_prefixSteps; ++i)
                    starts[i] = static_cast<std::uint32_t>(from) + text.starts[i];
            first = m_prefixSteps;
            texts.older = 1 - at;
        }
        if (!first) {
            kept = &texts.texts[texts.older];
            texts.older = 1 - texts.older;
        }
    }
    // Each field where it is, cut to its width; then the line's size, and each field copied
    // into its place with its fill.
    const char *data[most];
    std::size_t sizes[most];
    const SecondText *date = nullptr;
    std::size_t total = 0;
    for (std::size_t i = first; i < count; ++i) {
        const Step &step = m_steps[i];
        std::string_view value;
        switch (step.field) {
        case Step::Text: value = step.text; break;
        case Step::Message: value = line.message; break;
        case Step::Category: value = line.category; break;
        case Step::Priority: value = log4cpp::Priority::getPriorityName(line.priority); break;
        case Step::Thread: value = line.threadLabel; break;
        case Step::Ndc: value = line.ndc; break;
        case Step::Label: value = line.label; break;
        case Step::Process: value = line.processId; break;
        case Step::Date:
            date = &secondText(*step.component, line.seconds);
            sizes[i] = date->size();
            total += sizes[i];
            continue;
        }
        if (step.maxWidth >= 0 && value.size() > static_cast<std::size_t>(step.maxWidth))
            value = value.substr(0, static_cast<std::size_t>(step.maxWidth));
        data[i] = value.data();
        sizes[i] = value.size();
        total += value.size() < step.minWidth ? step.minWidth : value.size();
    }
    const std::size_t at = out.size();
    out.resize(at + total);
    char *const begin = out.data();
    char *into = begin + at;
    std::uint32_t laidOut[most];
    for (std::size_t i = first; i < count; ++i) {
        const Step &step = m_steps[i];
        laidOut[i] = static_cast<std::uint32_t>(into - begin);
        if (step.field == Step::Date) {
            // With dates of several patterns each is taken again: patterns that share a place
            // in the thread's texts take turns (the same second's text each time).
            const SecondText &text = m_dates == 1 ? *date : secondText(*step.component, line.seconds);
            text.write(into, line.microseconds);
            into += sizes[i];
            continue;
        }
        const std::size_t fill = sizes[i] < step.minWidth ? step.minWidth - sizes[i] : 0;
        if (fill != 0 && !step.leftAlign) {
            std::memset(into, ' ', fill);
            into += fill;
        }
        std::memcpy(into, data[i], sizes[i]);
        into += sizes[i];
        if (fill != 0 && step.leftAlign) {
            std::memset(into, ' ', fill);
            into += fill;
        }
    }
    if (starts)
        std::copy(laidOut + first, laidOut + count, starts + first);
    if (!kept)
        return;
    // Laid out whole: its steps before the message are kept for the lines after it.
    kept->layout = m_id;
    kept->seconds = line.seconds;
    kept->priority = line.priority;
    kept->category.assign(line.category);
    kept->threadLabel.assign(line.threadLabel);
    kept->ndc.assign(line.ndc);
    kept->label.assign(line.label);
    kept->processId.assign(line.processId);
    kept->text.assign(begin + at, laidOut[m_prefixSteps] - at);
    kept->millisecondCount = 0;
    for (std::size_t i = 0; i < m_prefixSteps; ++i) {
        kept->starts[i] = laidOut[i] - static_cast<std::uint32_t>(at);
        if (m_steps[i].field != Step::Date)
            continue;
        const SecondText &text = *date;
        for (std::size_t mark = 0; mark < text.marks.size(); ++mark)
            kept->milliseconds[kept->millisecondCount++] =
                kept->starts[i] + static_cast<std::uint32_t>(text.marks[mark] + 2 * mark);
    }
}

void PatternLayout::appendShared(std::string &out, const LogLine &line) const
{
    LogLine::Formatted &formatted = line.formatted;
    if (m_components.empty() || m_changing) {
        appendTo(out, line);
        return;
    }
    if (formatted.layout) {
        const int from = tailOf(line);
        if (from >= 0)
            out.append(*formatted.text, formatted.starts[from], std::string::npos);
        else
            appendTo(out, line);
        return;
    }
    if (m_components.size() > LogLine::Formatted::maxComponents) {
        appendTo(out, line);
        return;
    }
    std::string &text = *formatted.text;
    text.clear();
    if (m_direct) {
        layOut(text, line, formatted.starts);
    } else {
        for (std::size_t i = 0; i < m_components.size(); ++i) {
            formatted.starts[i] = static_cast<std::uint32_t>(text.size());
            appendComponent(text, *m_components[i], line);
        }
    }
    formatted.layout = this;
    formatted.layoutId = m_id;
    out.append(text);
}

int PatternLayout::tailOf(const LogLine &line) const
{
    const LogLine::Formatted &formatted = line.formatted;
    const std::uint64_t known = m_lastTail.load(std::memory_order_relaxed);
    if (known >> 8 == formatted.layoutId)
        return static_cast<int>(known & 0xFF) - 1;
    const auto &other = *static_cast<const PatternLayout *>(formatted.layout);
    int from = -1;
    if (other.m_components.size() >= m_components.size()) {
        const std::size_t skipped = other.m_components.size() - m_components.size();
        bool same = true;
        for (std::size_t i = 0; same && i < m_components.size(); ++i)
            same = sameComponent(*other.m_components[skipped + i], *m_components[i]);
        if (same)
            from = static_cast<int>(skipped);
    }
    m_lastTail.store(formatted.layoutId << 8 | static_cast<std::uint64_t>(from + 1), std::memory_order_relaxed);
    return from;
}

void appendFormatted(log4cpp::Layout &layout, const LogLine &line, std::string &out)
{
    // The appenders' layouts are the library's own: their kind is told without a cast search.
    if (typeid(layout) == typeid(PatternLayout))
        static_cast<const PatternLayout &>(layout).appendShared(out, line);
    else if (const auto *pattern = dynamic_cast<const PatternLayout *>(&layout))
        pattern->appendShared(out, line);
    else
        out += layout.format(line.event());
}

}
