#include "utils/log_property_configurator.h"

#include <iostream>
#include <log4cpp/Priority.hh>
#include <sstream>
#include <stdexcept>
#include <syslog.h>

#include "utils/log_abort_appender.h"
#include "utils/log_console_appender.h"
#include "utils/log_daily_rolling_file_appender.h"
#include "utils/log_file_appender.h"
#include "utils/log_hierarchy.h"
#include "utils/log_pattern_layout.h"
#include "utils/log_rolling_file_appender.h"
#include "utils/log_remote_syslog_appender.h"
#include "utils/log_syslog_appender.h"
#include "utils/ns_log_appender.h"
#include "utils/string_utils.h"

namespace Rvk10::Utils::Log {

namespace {

const std::string configPrefix = "log4cpp.";

std::string trimmed(const std::string &text)
{
    return StringUtils::trim(text, true, true, " \t\r");
}

std::string option(const std::map<std::string, std::string> &properties, const std::string &key, const std::string &fallback)
{
    const auto found = properties.find(key);
    return found == properties.end() ? fallback : found->second;
}

unsigned long optionNumber(const std::map<std::string, std::string> &properties, const std::string &key, unsigned long fallback,
                           int base = 10)
{
    const std::string text = option(properties, key, std::string());
    if (text.empty())
        return fallback;
    char *end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, base);
    if (!end || *end != 0)
        throw std::runtime_error("invalid number for " + key);
    return value;
}

bool optionFlag(const std::map<std::string, std::string> &properties, const std::string &key, bool fallback)
{
    const std::string text = option(properties, key, std::string());
    if (text.empty())
        return fallback;
    return text == "true" || text == "1";
}

log4cpp::Priority::Value priorityValue(const std::string &name)
{
    try {
        return log4cpp::Priority::getPriorityValue(name);
    } catch (const std::exception &) {
        throw std::runtime_error("unknown priority " + name);
    }
}

}

PropertyConfigurator::Properties PropertyConfigurator::parse(const std::string &text)
{
    Properties properties;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        line = trimmed(line);
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string key = trimmed(line.substr(0, equals));
        if (key.compare(0, configPrefix.size(), configPrefix) != 0)
            continue;
        properties[key.substr(configPrefix.size())] = StringUtils::replaceVariables(trimmed(line.substr(equals + 1)));
    }
    return properties;
}

void PropertyConfigurator::createAppender(const std::string &name, const Properties &properties, LogHierarchy &hierarchy)
{
    const std::string prefix = "appender." + name;
    const std::string type = option(properties, prefix, std::string());
    const auto value = [&](const std::string &key, const std::string &fallback) {
        return option(properties, prefix + "." + key, fallback);
    };
    const bool append = optionFlag(properties, prefix + ".append", true);
    const auto mode = static_cast<mode_t>(optionNumber(properties, prefix + ".mode", 00644, 8));
    log4cpp::Appender *appender = nullptr;
    if (type == "ConsoleAppender") {
        appender = new ConsoleAppender(name, value("target", "stdout") == "stderr" ? &std::cerr : &std::cout, false);
    } else if (type == "FileAppender") {
        appender = new FileAppender(name, value("fileName", "foobar"), append, mode, false, "LOGZIP");
    } else if (type == "RollingFileAppender") {
        appender = new RollingFileAppender(name, value("fileName", "foobar"),
                                           optionNumber(properties, prefix + ".maxFileSize", 10 * 1024 * 1024),
                                           static_cast<unsigned>(optionNumber(properties, prefix + ".maxBackupIndex", 1)),
                                           append, mode, false, "ROLLZIP");
    } else if (type == "DailyRollingFileAppender") {
        appender = new DailyRollingFileAppender(
            name, value("fileName", "foobar"),
            static_cast<unsigned>(optionNumber(properties, prefix + ".maxDaysKeep", log4cpp::DailyRollingFileAppender::maxDaysToKeepDefault)),
            append, mode, false, "DAILZIP");
    } else if (type == "SyslogAppender" || type == "LocalSyslogAppender") {
        appender = new SyslogAppender(name, value("syslogName", "syslog"),
                                      static_cast<int>(optionNumber(properties, prefix + ".facility", LOG_USER)));
    } else if (type == "RemoteSyslogAppender") {
        // Never a host of our own choosing: the configuration names the system log it sends to.
        if (value("syslogHost", std::string()).empty())
            throw std::runtime_error("RemoteSyslogAppender without syslogHost");
        appender = new RemoteSyslogAppender(
            name, value("syslogName", "syslog"), value("syslogHost", std::string()),
            static_cast<int>(optionNumber(properties, prefix + ".facility", LOG_USER)),
            static_cast<int>(optionNumber(properties, prefix + ".portNumber", RemoteSyslogAppender::defaultPort)), false);
    } else if (type == "AbortAppender") {
        appender = new AbortAppender(name, false);
    } else if (type == "NSLogAppender") {
        appender = new NSLogAppender(name, false);
    } else {
        throw std::runtime_error("unknown appender type \"" + type + "\"");
    }
    hierarchy.appenders().add(appender);

    const std::string threshold = value("threshold", std::string());
    if (!threshold.empty())
        appender->setThreshold(priorityValue(threshold));
    if (appender->requiresLayout()) {
        const std::string layoutType = value("layout", "BasicLayout");
        std::string pattern;
        if (layoutType == "PatternLayout")
            pattern = value("layout.ConversionPattern", "%m%n");
        else if (layoutType == "SimpleLayout")
            pattern = PatternLayout::SIMPLE_PATTERN;
        else if (layoutType == "PassThroughLayout")
            pattern = PatternLayout::PASS_THROUGH_PATTERN;
        else if (layoutType == "BasicLayout")
            pattern = PatternLayout::BASIC_PATTERN;
        else
            throw std::runtime_error("unknown layout type " + layoutType);
        appender->setLayout(new PatternLayout(pattern));
    }
}

void PropertyConfigurator::configureCategory(const std::string &name, const std::string &value, LogHierarchy &hierarchy,
                                             std::vector<std::string> &faults)
{
    LogCategory &category = hierarchy.getInstance(name);
    category.setConfigured(true);
    const std::string shownName = name.empty() ? std::string("rootCategory") : "category " + name;
    const std::vector<std::string> items = StringUtils::split(value, ",", true);
    if (!items.empty()) {
        const std::string priority = trimmed(items[0]);
        try {
            if (!priority.empty())
                category.setPriority(priorityValue(priority));
        } catch (const std::exception &error) {
            faults.push_back(shownName + ": " + error.what());
        }
    }
    category.removeAllAppenders();
    for (std::size_t i = 1; i < items.size(); ++i) {
        const std::string appenderName = trimmed(items[i]);
        if (appenderName.empty())
            continue;
        log4cpp::Appender *appender = hierarchy.appenders().find(appenderName);
        if (!appender) {
            faults.push_back(shownName + ": no appender " + appenderName + " (left out, the others are used)");
            continue;
        }
        category.addAppender(appender);
    }
}

std::vector<std::string> PropertyConfigurator::configure(const std::string &text, LogHierarchy &hierarchy)
{
    std::vector<std::string> faults;
    const Properties properties = parse(text);
    for (const auto &[key, value] : properties) {
        if (key.compare(0, 9, "appender.") != 0 || key.find('.', 9) != std::string::npos)
            continue;
        try {
            createAppender(key.substr(9), properties, hierarchy);
        } catch (const std::exception &error) {
            faults.push_back("appender " + key.substr(9) + ": " + error.what());
        }
    }
    const auto root = properties.find("rootCategory");
    if (root != properties.end())
        configureCategory(std::string(), root->second, hierarchy, faults);
    for (const auto &[key, value] : properties)
        if (key.compare(0, 9, "category.") == 0)
            configureCategory(key.substr(9), value, hierarchy, faults);
    for (const auto &[key, value] : properties)
        if (key.compare(0, 11, "additivity.") == 0)
            hierarchy.getInstance(key.substr(11)).setAdditivity(value == "true" || value == "1");
    return faults;
}

}
