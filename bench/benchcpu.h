#pragma once

// Processor time of this process's threads, by thread name, as the kernel
// counts it (/proc/self/task/<tid>/schedstat: nanoseconds spent running,
// then nanoseconds spent runnable but waiting for a processor). A benchmark
// whose work is spread over threads reads it before and after each side, so
// that beside the wall-clock figure it can tell how much processor time each
// side took: on a machine with few cores, that is what bounds a side whose
// threads all have work. On a busy machine the time each thread waited for a
// processor tells how large a share of one each side got.
//
// A thread that ends between two readings takes its time with it; the
// benchmarks read it around work whose threads outlive it.

#include <dirent.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

namespace bench {

class ThreadCpu
{
public:
    using Times = std::map<std::string, double>; // microseconds by thread name

    // What the kernel counts of every live thread so far, summed by name:
    // the time each ran, and the time each was runnable but had no processor.
    struct Reading
    {
        Times running;
        Times waiting;
    };

    // Both counts, from one pass over the threads.
    static Reading read()
    {
        Reading reading;
        DIR* tasks = opendir("/proc/self/task");
        if (!tasks)
            return reading;
        while (const dirent* task = readdir(tasks)) {
            if (task->d_name[0] == '.')
                continue;
            const std::string dir = std::string("/proc/self/task/") + task->d_name;
            std::string name;
            std::ifstream comm(dir + "/comm");
            std::getline(comm, name);
            double running = 0;
            double waiting = 0;
            std::ifstream schedstat(dir + "/schedstat");
            if (schedstat >> running >> waiting) {
                reading.running[name] += running / 1e3;
                reading.waiting[name] += waiting / 1e3;
            }
        }
        closedir(tasks);
        return reading;
    }

    // The processor time so far of every live thread, summed by name.
    static Times now() { return read().running; }

    // The name of the program's main thread (the program's own).
    static std::string mainThread()
    {
        std::string name;
        std::ifstream comm("/proc/self/comm");
        std::getline(comm, name);
        return name;
    }

    // What the threads named `name` ran from `before` to `after`; all threads
    // when `name` is empty.
    static double between(const Times& before, const Times& after, const std::string& name = {})
    {
        double sum = 0;
        for (const auto& [thread, us] : after) {
            if (!name.empty() && thread != name)
                continue;
            const auto earlier = before.find(thread);
            sum += us - (earlier == before.end() ? 0.0 : earlier->second);
        }
        return sum;
    }

    // Adds what each thread ran from `before` to `after`.
    void add(const Times& before, const Times& after)
    {
        for (const auto& [name, us] : after) {
            const auto earlier = before.find(name);
            m_spent[name] += us - (earlier == before.end() ? 0.0 : earlier->second);
        }
    }

    // What every thread ran in all, in microseconds.
    double total() const
    {
        double sum = 0;
        for (const auto& entry : m_spent)
            sum += entry.second;
        return sum;
    }

    // "<total> µs (<thread> <µs>, ...)" per `units` (a sale, a run); the
    // threads that took less than 0.05 µs are left out.
    void print(const char* label, double units) const
    {
        std::printf("%s %.1f us", label, total() / units);
        bool listed = false;
        for (const auto& [name, us] : m_spent) {
            if (us / units < 0.05)
                continue;
            std::printf("%s%s %.1f", listed ? ", " : " (", name.c_str(), us / units);
            listed = true;
        }
        if (listed)
            std::printf(")");
    }

private:
    Times m_spent;
};

} // namespace bench
