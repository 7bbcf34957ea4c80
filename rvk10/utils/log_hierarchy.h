#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "utils/appender_registry.h"
#include "utils/log_category.h"

namespace Rvk10::Utils::Log {

// The library's categories (the root has the empty name) and appenders.
class LogHierarchy {
public:
    LogHierarchy();

    LogCategory &root() { return *m_root; }
    // The category of that name, created on first use under its nearest dotted ancestor or
    // the root.
    LogCategory &getInstance(const std::string &name);
    LogCategory *exists(const std::string &name) const;
    // Every category, ordered by name (the root first).
    std::vector<LogCategory *> categories() const;
    // The categories of the configuration itself, without the copies made for handle
    // identifiers (whose names hold '#'), ordered by name (the root first).
    std::vector<LogCategory *> configuredCategories() const;
    AppenderRegistry &appenders() { return m_appenders; }
    // Removes the appenders from every category and deletes them. Categories survive, as they
    // were before any configuration: the root at INFO, every other one with no level of its own
    // and additive, named by no configuration; the copies made for handle identifiers keep
    // their level and additivity until they are wired again.
    void reset();

private:
    std::unique_ptr<LogCategory> m_root;
    std::map<std::string, std::unique_ptr<LogCategory>> m_categories;
    std::map<std::string, LogCategory *> m_configured;
    AppenderRegistry m_appenders;
};

}
