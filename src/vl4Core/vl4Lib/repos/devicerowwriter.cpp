/*
 * Runs queued jobs strictly one after the other, in the order they were added, on at most one
 * global pool thread at a time.
 */
#include "repos/devicerowwriter.h"

#include <QThreadPool>

#include <deque>
#include <mutex>

namespace {

struct WriteQueue
{
    std::mutex mutex;
    std::deque<std::function<void()>> jobs;
    // A pool thread is working through the jobs.
    bool draining = false;
};

WriteQueue& writeQueue()
{
    static WriteQueue queue;
    return queue;
}

void drain()
{
    WriteQueue& queue = writeQueue();
    for (;;) {
        std::function<void()> job;
        {
            const std::lock_guard<std::mutex> lock(queue.mutex);
            if (queue.jobs.empty()) {
                // Cleared under the same lock that found the queue empty: a job added next sees
                // false and starts a new drain, so none is left waiting.
                queue.draining = false;
                return;
            }
            job = std::move(queue.jobs.front());
            queue.jobs.pop_front();
        }
        // Run without the lock, so a job may itself enqueue another.
        job();
    }
}

} // namespace

void DeviceRowWriter::enqueue(std::function<void()> job)
{
    WriteQueue& queue = writeQueue();
    {
        const std::lock_guard<std::mutex> lock(queue.mutex);
        queue.jobs.push_back(std::move(job));
        if (queue.draining)
            return;
        queue.draining = true;
    }
    QThreadPool::globalInstance()->start(&drain);
}
