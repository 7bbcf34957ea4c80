#include "utils/log_batch.h"

#include <algorithm>
#include <new>
#include <vector>

#include "utils/logger.h"

namespace Rvk10::Utils::Log {

namespace {

thread_local int batchDepth = 0;
thread_local bool writeAllAtBatchEnd = false;

// Never destroyed: the logger writes what is kept at process exit, after static objects may
// have gone.
std::vector<KeepsLines *> &keeping()
{
    static auto *appenders = new std::vector<KeepsLines *>();
    return *appenders;
}

// The list that writeAll swaps with the one above: it keeps its room, so that putting the
// appenders back on the list as a call ends does not allocate (and cannot fail).
std::vector<KeepsLines *> &spareKeeping()
{
    static auto *appenders = new std::vector<KeepsLines *>();
    return *appenders;
}

// Both lists are made as the library loads, not as the first call ends.
[[maybe_unused]] const bool keepingListsMade = (keeping(), spareKeeping(), true);

}

LogBatch::LogBatch()
{
    ++batchDepth;
}

LogBatch::~LogBatch()
{
    if (--batchDepth > 0)
        return;
    if (writeAllAtBatchEnd) {
        writeAllAtBatchEnd = false;
        Logger::instance()->flush();
    } else {
        Logger::instance()->endBatch();
    }
}

bool LogBatch::active()
{
    return batchDepth > 0;
}

void LogBatch::writeAllAtEnd()
{
    writeAllAtBatchEnd = batchDepth > 0;
    if (!writeAllAtBatchEnd)
        Logger::instance()->flush();
}

}

namespace Rvk10::Utils::Log {

bool LogBatch::writesNow(std::size_t kept, log4cpp::Priority::Value priority)
{
    return batchDepth == 0 || kept >= keptLimit || priority <= log4cpp::Priority::ERROR;
}

bool LogBatch::keeps(KeepsLines *appender) noexcept
{
    if (appender->m_listed)
        return true;
    try {
        keeping().push_back(appender);
    } catch (const std::bad_alloc &) {
        return false;
    }
    appender->m_listed = true;
    return true;
}

void LogBatch::wrote(KeepsLines *appender)
{
    if (!appender->m_listed)
        return;
    std::vector<KeepsLines *> &list = keeping();
    list.erase(std::remove(list.begin(), list.end(), appender), list.end());
    appender->m_listed = false;
}

void LogBatch::writeAll(bool force)
{
    // Each appender leaves the list as it writes, and one that keeps its lines longer goes
    // back on it.
    static bool writing = false;
    std::vector<KeepsLines *> own;
    std::vector<KeepsLines *> &list = writing ? own : spareKeeping();
    const bool outermost = !writing;
    writing = true;
    list.clear();
    list.swap(keeping());
    for (KeepsLines *appender : list)
        appender->m_listed = false;
    for (KeepsLines *appender : list) {
        if (force)
            appender->writeKept();
        else
            appender->batchEnded();
    }
    list.clear();
    if (outermost)
        writing = false;
}

}
