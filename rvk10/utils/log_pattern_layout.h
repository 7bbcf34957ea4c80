#pragma once

#include <log4cpp/Layout.hh>
#include <memory>
#include <string>
#include <vector>

namespace Rvk10::Utils::Log {

// The layouts of the library: log4cpp's conversion patterns (%c %d %m %n %p %r %R %t %u %x
// %% with the usual width and alignment modifiers) plus %L (the event's label), %P (the
// process id) and %j (the message as a JSON string literal). %t is the library's thread
// name. The basic, simple and pass-through layouts are fixed patterns of this class.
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
    PatternLayout *clone() const;

    void setConversionPattern(const std::string &pattern);
    std::string getConversionPattern() const { return m_pattern; }
    void clearConversionPattern();

    struct Component;

private:
    std::string m_pattern;
    std::vector<std::unique_ptr<Component>> m_components;
};

// Appends the event as the layout formats it to out: straight into out with the library's
// pattern layouts, which the appenders use, through a text of its own with any other.
void appendFormatted(log4cpp::Layout &layout, const log4cpp::LoggingEvent &event, std::string &out);

}
