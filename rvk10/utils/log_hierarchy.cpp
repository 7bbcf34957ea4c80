#include "utils/log_hierarchy.h"

namespace Rvk10::Utils::Log {

LogHierarchy::LogHierarchy() : m_root(std::make_unique<LogCategory>(std::string(), nullptr))
{
    reset();
}

LogCategory &LogHierarchy::getInstance(const std::string &name)
{
    if (name.empty())
        return *m_root;
    auto found = m_categories.find(name);
    if (found != m_categories.end())
        return *found->second;
    LogCategory *parent = m_root.get();
    for (std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0; dot = name.rfind('.', dot - 1)) {
        if (LogCategory *ancestor = exists(name.substr(0, dot))) {
            parent = ancestor;
            break;
        }
    }
    auto category = std::make_unique<LogCategory>(name, parent);
    LogCategory &result = *category;
    m_categories.emplace(name, std::move(category));
    if (name.find('#') == std::string::npos)
        m_configured.emplace(name, &result);
    return result;
}

LogCategory *LogHierarchy::exists(const std::string &name) const
{
    if (name.empty())
        return m_root.get();
    const auto found = m_categories.find(name);
    return found == m_categories.end() ? nullptr : found->second.get();
}

std::vector<LogCategory *> LogHierarchy::categories() const
{
    std::vector<LogCategory *> result{m_root.get()};
    for (const auto &entry : m_categories)
        result.push_back(entry.second.get());
    return result;
}

std::vector<LogCategory *> LogHierarchy::configuredCategories() const
{
    std::vector<LogCategory *> result{m_root.get()};
    for (const auto &entry : m_configured)
        result.push_back(entry.second);
    return result;
}

void LogHierarchy::reset()
{
    m_root->removeAllAppenders();
    m_root->setPriority(log4cpp::Priority::INFO);
    m_root->setConfigured(false);
    for (auto &entry : m_categories) {
        LogCategory &category = *entry.second;
        category.removeAllAppenders();
        // The copies of a live handle are wired again from the categories they copy.
        if (entry.first.find('#') != std::string::npos)
            continue;
        category.setPriority(log4cpp::Priority::NOTSET);
        category.setAdditivity(true);
        category.setConfigured(false);
    }
    m_appenders.clear();
}

}
