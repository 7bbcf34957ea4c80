#pragma once

#include <log4cpp/Priority.hh>
#include <string>
#include <vector>

namespace log4cpp {
class Appender;
class LoggingEvent;
}

namespace Rvk10::Utils::Log {

class LineAppender;
struct LogLine;

// One log category of the library: a name, a parent that can be chosen and changed (the
// per-handle categories hang under their handle's own root), a level, additivity, the
// appenders it writes to (not owned) and the label its events carry.
class LogCategory {
public:
    LogCategory(const std::string &name, LogCategory *parent);

    const std::string &name() const { return m_name; }
    LogCategory *parent() const { return m_parent; }
    void setParent(LogCategory *parent) { m_parent = parent; }
    log4cpp::Priority::Value priority() const { return m_priority; }
    void setPriority(log4cpp::Priority::Value priority) { m_priority = priority; }
    log4cpp::Priority::Value chainedPriority() const;
    bool isPriorityEnabled(log4cpp::Priority::Value priority) const { return chainedPriority() >= priority; }
    bool additivity() const { return m_additivity; }
    void setAdditivity(bool additivity) { m_additivity = additivity; }
    // Whether the configuration read last names this category (its level and appenders).
    bool configured() const { return m_configured; }
    void setConfigured(bool configured) { m_configured = configured; }
    const std::string &label() const { return m_label; }
    void setLabel(const std::string &label) { m_label = label; }

    void addAppender(log4cpp::Appender *appender);
    void removeAllAppenders()
    {
        m_appenders.clear();
        m_lineAppenders.clear();
    }
    const std::vector<log4cpp::Appender *> &appenders() const { return m_appenders; }
    // Hands the line to this category's appenders and, while additivity is on, to the
    // parents' appenders: the library's own take it as it is, any other one as a log4cpp event.
    void callAppenders(const LogLine &line) const;

private:
    std::string m_name;
    LogCategory *m_parent;
    log4cpp::Priority::Value m_priority = log4cpp::Priority::NOTSET;
    bool m_additivity = true;
    bool m_configured = false;
    std::string m_label;
    std::vector<log4cpp::Appender *> m_appenders;
    // Each appender's side that takes lines as they are, or null (beside m_appenders).
    std::vector<LineAppender *> m_lineAppenders;
};

}
