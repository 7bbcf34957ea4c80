#pragma once

#include <atomic>
#include <cstdint>
#include <log4cpp/Layout.hh>
#include <memory>
#include <string>
#include <vector>

namespace Rvk10::Utils::Log {

struct LogLine;

// The layouts of the library: log4cpp's conversion patterns (%c %d %m %n %p %r %R %t %u %x
// %% with the usual width and alignment modifiers) plus %L (the event's label), %P (the
// process id) and %j (the message as a JSON string literal). %t is the library's thread
// name. The basic, simple and pass-through layouts are fixed patterns of this class.
// A line handed to several appenders is formatted once: a layout whose pattern is the pattern of
// the layout that formatted it first, or the tail of that pattern from one of its conversions or
// texts on (the system log's "%t %-5p [%c] %m%n" of the file's "%d{...} %t %-5p [%c] %m%n"),
// takes that text, or its tail, as it stands.
class PatternLayout : public log4cpp::Layout {
public:
    static const char *const BASIC_PATTERN;
    static const char *const SIMPLE_PATTERN;
    static const char *const PASS_THROUGH_PATTERN;

    PatternLayout();
    explicit PatternLayout(const std::string &pattern);
    ~PatternLayout() override;

    std::string format(const log4cpp::LoggingEvent &event) override;
    // The event formatted, appended to out.
    void appendTo(std::string &out, const log4cpp::LoggingEvent &event) const;
    void appendTo(std::string &out, const LogLine &line) const;
    // The line formatted, appended to out: the text another layout made of it where this
    // layout's pattern is its pattern or its tail, else formatted here and kept with the line
    // for the layouts after this one.
    void appendShared(std::string &out, const LogLine &line) const;
    PatternLayout *clone() const;

    void setConversionPattern(const std::string &pattern);
    std::string getConversionPattern() const { return m_pattern; }
    void clearConversionPattern();

    struct Component;
    struct Step;

private:
    // Where this layout's pattern begins among the components of the layout that formatted the
    // line (its tail), or -1.
    int tailOf(const LogLine &line) const;
    // The line appended to out in one piece (its size reckoned first), and where each
    // component begins in out when starts is given; for a pattern that m_direct allows.
    void layOut(std::string &out, const LogLine &line, std::uint32_t *starts) const;

    std::string m_pattern;
    std::vector<std::unique_ptr<Component>> m_components;
    // This pattern's own number (a new one with every pattern set), so that what is known of
    // another layout's pattern is never taken for a later one at the same address.
    std::uint64_t m_id = 0;
    // Whether a line formatted twice may differ (the processor time, %u).
    bool m_changing = false;
    // Whether every component is a field that is text already or a date without width (the
    // usual patterns), which layOut lays out.
    bool m_direct = false;
    // The components as layOut takes them (where m_direct), and how many are dates.
    std::vector<Step> m_steps;
    int m_dates = 0;
    // How many steps come before the first message (0 where none or the pattern is not taken so):
    // the text they make stays from line to line while their fields do (see layOut), and what
    // fields they show (bits of Step::Field).
    std::size_t m_prefixSteps = 0;
    unsigned m_prefixFields = 0;
    // The last layout compared with (its number) and where this pattern begins among its
    // components (+1; 0: nowhere), in one word.
    mutable std::atomic<std::uint64_t> m_lastTail{0};
};

// Appends the event as the layout formats it to out: straight into out with the library's
// pattern layouts, which the appenders use, through a text of its own with any other.
void appendFormatted(log4cpp::Layout &layout, const LogLine &line, std::string &out);

}
