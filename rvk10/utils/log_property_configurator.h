#pragma once

#include <map>
#include <string>

namespace Rvk10::Utils::Log {

class LogHierarchy;

// Reads a log4cpp property file (log4cpp.rootCategory, log4cpp.category.<name>,
// log4cpp.additivity.<name>, log4cpp.appender.<name> with its options and layout) into the
// library's categories and appenders, including the library's own appender type
// NSLogAppender. "${NAME}" references are expanded. A fault throws std::runtime_error;
// what was configured before it stays.
class PropertyConfigurator {
public:
    static void configure(const std::string &text, LogHierarchy &hierarchy);

private:
    using Properties = std::map<std::string, std::string>;
    static Properties parse(const std::string &text);
    static void createAppender(const std::string &name, const Properties &properties, LogHierarchy &hierarchy);
    static void configureCategory(const std::string &name, const std::string &value, LogHierarchy &hierarchy);
};

}
