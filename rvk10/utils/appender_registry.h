#pragma once

#include <log4cpp/Appender.hh>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Rvk10::Utils::Log {

class ExtendedAppender;

// The appenders of the library's log configuration and their per-handle copies. The registry
// owns them; categories only point at them. A later appender of the same name takes over
// the name. log4cpp also keeps every appender in a map of its own, and deletes all it holds
// when the last holder of that map lets go of it at process exit: the registry is one of the
// holders for its whole life, so that no appender goes while the logger (never destroyed,
// threads may still write lines as the process ends) points at it.
class AppenderRegistry {
public:
    AppenderRegistry();
    ~AppenderRegistry();

    void add(log4cpp::Appender *appender);
    log4cpp::Appender *find(const std::string &name) const;
    std::vector<std::string> names() const;
    // Copies every appender that is not itself a copy, under the suffix; file appenders'
    // copies write a file of their own (rvk10.log with suffix A: rvk10-A.log). An appender
    // that has its copy under the suffix already keeps that copy.
    void cloneAppenders(const std::string &suffix);
    // Whether every file that the copies under the suffix would write can be named on the
    // file system, with the room a roll-over adds (the day or a backup number, and the
    // compressed copy's ".gz").
    bool copiesCanNameFiles(const std::string &suffix) const;
    // Closes the files of the copies under the suffix until each is given its next line.
    void releaseCopiesFiles(const std::string &suffix);
    // Closes and deletes every appender.
    void clear();

private:
    // First, so that log4cpp's map is still there when the owned appenders go (each leaves it).
    log4cpp::Appender::AppenderMapStorageInitializer m_log4cppMapHeld;
    std::vector<std::unique_ptr<log4cpp::Appender>> m_owned;
    std::map<std::string, log4cpp::Appender *> m_byName;
    // The appenders of the configuration itself, by name: those that are copied for each
    // identifier. A copy is found by its name in m_byName, so that making, checking and
    // releasing one identifier's copies does not go through the copies of every other.
    std::map<std::string, ExtendedAppender *> m_originals;
};

}
