#include "utils/log_registry.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <mutex>
#include <vector>

#include "utils/os_utils.h"

namespace Rvk10::Utils::Log {

namespace {

struct ThreadLinks {
    std::mutex mutex;
    std::map<std::wstring, std::vector<std::int64_t>> threads;
};

// The calling thread's identifier, looked up again only after the thread linked or unlinked
// itself (a thread's links change only by its own calls).
thread_local std::wstring linkedId;
thread_local bool linkedIdValid = false;

// Lives until process exit: threads still running at exit may look it up.
ThreadLinks &threadLinks()
{
    static ThreadLinks *links = new ThreadLinks();
    return *links;
}

}

void registerCurrentThread(const std::wstring &id)
{
    auto &links = threadLinks();
    std::lock_guard<std::mutex> lock(links.mutex);
    auto entry = links.threads.find(id);
    if (entry == links.threads.end()) {
        // A new identifier first takes out those no thread works for any
        // more, so that a program that makes handles under ever new
        // identifiers does not leave every log line a longer search. An
        // identifier used again and again keeps its entry.
        for (auto it = links.threads.begin(); it != links.threads.end();)
            it = it->second.empty() ? links.threads.erase(it) : std::next(it);
        entry = links.threads.emplace(id, std::vector<std::int64_t>()).first;
    }
    entry->second.push_back(OSUtils::getCurrentTID());
    linkedIdValid = false;
}

void unregisterCurrentThread(const std::wstring &id)
{
    auto &links = threadLinks();
    std::lock_guard<std::mutex> lock(links.mutex);
    const auto entry = links.threads.find(id);
    if (entry == links.threads.end())
        return;
    auto &list = entry->second;
    linkedIdValid = false;
    const auto found = std::find(list.begin(), list.end(), OSUtils::getCurrentTID());
    if (found != list.end())
        list.erase(found);
}

std::size_t linkedIdentifierCount()
{
    auto &links = threadLinks();
    std::lock_guard<std::mutex> lock(links.mutex);
    return links.threads.size();
}

std::wstring getCurrentThreadRegisteredId()
{
    if (linkedIdValid)
        return linkedId;
    auto &links = threadLinks();
    const std::int64_t thread = OSUtils::getCurrentTID();
    std::lock_guard<std::mutex> lock(links.mutex);
    linkedId.clear();
    for (const auto &[id, list] : links.threads)
        if (std::find(list.begin(), list.end(), thread) != list.end()) {
            linkedId = id;
            break;
        }
    linkedIdValid = true;
    return linkedId;
}

bool isCurrentThreadRegisteredId(const std::wstring &id)
{
    if (!linkedIdValid)
        getCurrentThreadRegisteredId();
    return linkedId == id;
}

ScoppedThreadLinker::ScoppedThreadLinker(const std::wstring &id) : m_id(id)
{
    registerCurrentThread(m_id);
}

ScoppedThreadLinker::~ScoppedThreadLinker()
{
    unregisterCurrentThread(m_id);
}

}
