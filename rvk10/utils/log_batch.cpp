#include "utils/log_batch.h"

#include <algorithm>
#include <vector>

#include "utils/logger.h"

namespace Rvk10::Utils::Log {

namespace {

thread_local int batchDepth = 0;
// What a file appender keeps before it writes, whatever the batch.
constexpr std::size_t keptLimit = 64 * 1024;

// Never destroyed: the logger writes what is kept at process exit, after static objects may
// have gone.
std::vector<KeepsLines *> &keeping()
{
    static auto *appenders = new std::vector<KeepsLines *>();
    return *appenders;
}

}

LogBatch::LogBatch()
{
    ++batchDepth;
}

LogBatch::~LogBatch()
{
    if (--batchDepth == 0)
        Logger::instance()->endBatch();
}

bool LogBatch::active()
{
    return batchDepth > 0;
}

}

namespace Rvk10::Utils::Log {

bool LogBatch::writesNow(std::size_t kept, log4cpp::Priority::Value priority)
{
    return batchDepth == 0 || kept >= keptLimit || priority <= log4cpp::Priority::ERROR;
}

void LogBatch::keeps(KeepsLines *appender)
{
    if (appender->m_listed)
        return;
    keeping().push_back(appender);
    appender->m_listed = true;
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
    std::vector<KeepsLines *> list;
    list.swap(keeping());
    for (KeepsLines *appender : list)
        appender->m_listed = false;
    for (KeepsLines *appender : list) {
        if (force)
            appender->writeKept();
        else
            appender->batchEnded();
    }
}

}
