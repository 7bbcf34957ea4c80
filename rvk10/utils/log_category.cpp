#include "utils/log_category.h"

#include <algorithm>
#include <log4cpp/Appender.hh>

namespace Rvk10::Utils::Log {

LogCategory::LogCategory(const std::string &name, LogCategory *parent) : m_name(name), m_parent(parent) {}

log4cpp::Priority::Value LogCategory::chainedPriority() const
{
    for (const LogCategory *category = this; category; category = category->m_parent)
        if (category->m_priority != log4cpp::Priority::NOTSET)
            return category->m_priority;
    return log4cpp::Priority::NOTSET;
}

void LogCategory::addAppender(log4cpp::Appender *appender)
{
    if (appender && std::find(m_appenders.begin(), m_appenders.end(), appender) == m_appenders.end())
        m_appenders.push_back(appender);
}

void LogCategory::callAppenders(const log4cpp::LoggingEvent &event) const
{
    for (const LogCategory *category = this; category; category = category->m_parent) {
        for (log4cpp::Appender *appender : category->m_appenders)
            appender->doAppend(event);
        if (!category->m_additivity)
            break;
    }
}

}
