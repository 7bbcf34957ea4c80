#pragma once

#include <map>
#include <string>
#include <vector>

namespace Rvk10::Utils::Log {

class LogHierarchy;

// Reads a log4cpp property file (log4cpp.rootCategory, log4cpp.category.<name>,
// log4cpp.additivity.<name>, log4cpp.appender.<name> with its options and layout) into the
// library's categories and appenders, including the library's own appender types
// NSLogAppender and RemoteSyslogAppender. "${NAME}" references are expanded. A fault in one
// appender or category (an unknown appender type or layout, a bad number, a category naming
// an appender that is not there) costs only that appender or that item: everything else is
// set up, and each fault is returned as a text naming it.
class PropertyConfigurator {
public:
    static std::vector<std::string> configure(const std::string &text, LogHierarchy &hierarchy);

private:
    using Properties = std::map<std::string, std::string>;
    static Properties parse(const std::string &text);
    static void createAppender(const std::string &name, const Properties &properties, LogHierarchy &hierarchy);
    static void configureCategory(const std::string &name, const std::string &value, LogHierarchy &hierarchy,
                                  std::vector<std::string> &faults);
};

}
