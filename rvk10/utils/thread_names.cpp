#include "utils/thread_names.h"

#include <map>
#include <memory>
#include <stdexcept>

#include "utils/os_utils.h"
#include "utils/rw_lock.h"
#include "utils/string_utils.h"

namespace Rvk10::Utils::Threading {

namespace {

struct ThreadNameRegistry {
    std::unique_ptr<RWLock> lock{RWLock::create()};
    std::map<std::int64_t, std::string> names;
};

ThreadNameRegistry &threadNameRegistry()
{
    static ThreadNameRegistry *registry = new ThreadNameRegistry();
    return *registry;
}

// The calling thread's name as the log shows it, made again only when the thread names itself
// or gives its name up (only a thread itself changes its entry).
thread_local std::string shownName;
thread_local bool shownNameValid = false;

}

void setCurrentThreadName(const std::string &name)
{
    auto &registry = threadNameRegistry();
    ScopedWLock guard(registry.lock);
    for (const auto &entry : registry.names)
        if (entry.second == name)
            throw std::runtime_error("thread name in use: " + name);
    registry.names[OSUtils::getCurrentTID()] = name;
    shownNameValid = false;
}

void unregisterCurrentThreadName()
{
    auto &registry = threadNameRegistry();
    ScopedWLock guard(registry.lock);
    registry.names.erase(OSUtils::getCurrentTID());
    shownNameValid = false;
}

const std::string &currentThreadName()
{
    if (shownNameValid)
        return shownName;
    auto &registry = threadNameRegistry();
    const std::int64_t id = OSUtils::getCurrentTID();
    std::string name = "T";
    {
        ScopedRLock guard(registry.lock);
        const auto found = registry.names.find(id);
        if (found != registry.names.end())
            name = found->second;
    }
    shownName = StringUtils::format("%7s:%08X", name.c_str(), static_cast<unsigned>(id));
    shownNameValid = true;
    return shownName;
}

}
