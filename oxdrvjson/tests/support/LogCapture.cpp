/*
 * Keeps logged lines in a process-wide store behind one mutex and hands each line to an optional
 * action.
 */
#include "support/LogCapture.h"

#include <deque>
#include <mutex>

namespace oxtest {
namespace {

// Function-local statics are built on first use, so logging works even during the initialisation
// of other statics.
std::mutex& mutex()
{
    static std::mutex m;
    return m;
}

std::deque<std::string>& store()
{
    static std::deque<std::string> s;
    return s;
}

std::function<void(const std::string&)>& action()
{
    static std::function<void(const std::string&)> a;
    return a;
}

} // namespace

void LogCapture::add(int, const char* text, std::size_t length)
{
    // The action is copied under the lock and run after its release, so it may itself call lines()
    // or clear(); the mutex is not recursive.
    std::function<void(const std::string&)> then;
    {
        std::lock_guard lock(mutex());
        auto& s = store();
        s.emplace_back(text, length);
        // Beyond 50000 lines the oldest goes, so a long run can lose early lines from lines() and
        // count().
        if (s.size() > 50000)
            s.pop_front();
        then = action();
    }
    if (then)
        then(std::string(text, length));
}

void LogCapture::onLine(std::function<void(const std::string&)> a)
{
    std::lock_guard lock(mutex());
    action() = std::move(a);
}

std::vector<std::string> LogCapture::lines()
{
    std::lock_guard lock(mutex());
    return {store().begin(), store().end()};
}

void LogCapture::clear()
{
    std::lock_guard lock(mutex());
    store().clear();
}

bool LogCapture::contains(const std::string& text)
{
    return count(text) > 0;
}

std::size_t LogCapture::count(const std::string& text)
{
    std::lock_guard lock(mutex());
    std::size_t n = 0;
    // A line that holds the text twice still counts once.
    for (const auto& line : store())
        if (line.find(text) != std::string::npos)
            ++n;
    return n;
}

} // namespace oxtest
