// Every category of the driver's log at debug level into one file of its own, for the length of
// a test (the default configuration afterwards): tests that look for what must never be
// logged, at any level.
#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "utils/encodings.h"
#include "utils/logger.h"
#include "utils/os_utils.h"

class DebugLog {
public:
    // The categories the driver writes to.
    static constexpr const char *CATEGORIES[] = {"FiscalPrinter", "Transport", "EthernetOverTransport", "DeviceDebug",
                                                 "1C", "TCP", "COM", "USB", "Bluetooth", "ICMP", "Thread", "Assistant",
                                                 "Printer", "WEB", "DL"};

    DebugLog()
    {
        std::ofstream config(configPath(), std::ios::trunc);
        // Every category by name: a category the logger had before is not additive.
        config << "log4cpp.rootCategory=DEBUG, all\n";
        for (const char *name : CATEGORIES)
            config << "log4cpp.category." << name << "=DEBUG, all\n";
        config << "log4cpp.appender.all=FileAppender\n"
               "log4cpp.appender.all.fileName=suite10/logs/debug-all.log\n"
               "log4cpp.appender.all.layout=PatternLayout\n"
               "log4cpp.appender.all.layout.ConversionPattern=%p [%c] %m%n\n";
        config.close();
        std::remove(path().c_str());
        Rvk10::Logger::instance()->readConfig();
    }
    ~DebugLog()
    {
        std::remove(configPath().c_str());
        Rvk10::Logger::instance()->readConfig();
    }
    DebugLog(const DebugLog &) = delete;
    DebugLog &operator=(const DebugLog &) = delete;

    std::string text() const
    {
        std::ifstream in(path());
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }

private:
    static std::string configPath()
    {
        return Rvk10::Utils::Encodings::to_char(Rvk10::Logger::instance()->configPath(), Rvk10::Utils::Encodings::UTF8);
    }
    static std::string path() { return Rvk10::Utils::OSUtils::documentsFilePath("suite10/logs/debug-all.log"); }
};
