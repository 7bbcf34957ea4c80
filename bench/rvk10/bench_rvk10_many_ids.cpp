// Benchmark rvk10-many-ids: handles made under one id, each writing one log line to its id's
// files and destroyed again, after 2,000 handles of other ids have come and gone in the same
// way: what a program pays for every id it ever used (its log categories, appenders and
// thread links stay known to the library).
//
// Floor, measured in the same run: the same cycles in a program that used no other id. What
// the library knows cannot be forgotten within one process, so each side is a process of its
// own (forked before the library is touched, each with its own driver folder), both with the
// id already known (it made a round of handles under it first). The two take turns, a round
// of 50 cycles at a time, the one to go first alternating, so that a change in the machine's
// load weighs on both alike; each side's figure is its median round, and the ratio is the
// median of the rounds' own ratios. Rounds:
// VL_BENCH_SIZE_RVK10_MANY_IDS (benchsize.h). No register is needed: a handle is made, logs
// and is destroyed without being opened.
//
// Last line: BENCH rvk10-many-ids: <ms> ms floor <ms> ms ratio <r> goal <= 1.5

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench_emulator.h"
#include "librvk10.h"

namespace {

constexpr const char *Name = "rvk10-many-ids";
constexpr int CyclesPerRound = 50;
constexpr int OtherIds = 2000;
constexpr double Goal = 1.5;

void cycle(const wchar_t *id)
{
    void *handle = nullptr;
    if (librvk_create_with_id(&handle, id) != 0)
        bench::fail(Name, "a handle could not be made");
    if (librvk_log_write_ex(handle, L"FiscalPrinter", LIBRVK_LOG_INFO, L"kitchen ticket printed") != 0)
        bench::fail(Name, "a log line could not be written");
    librvk_destroy(&handle);
}

// One side in a process of its own: it makes ready (after `otherIds` other ids), then times a
// round of cycles under the id for every byte it reads, and ends when the pipe closes.
class Side
{
public:
    explicit Side(int otherIds)
    {
        int commands[2];
        int results[2];
        if (::pipe(commands) != 0 || ::pipe(results) != 0)
            bench::fail(Name, "no pipe");
        m_pid = ::fork();
        if (m_pid < 0)
            bench::fail(Name, "no process for a side");
        if (m_pid == 0) {
            ::close(commands[1]);
            ::close(results[0]);
            serve(commands[0], results[1], otherIds);
            std::_Exit(0);
        }
        ::close(commands[0]);
        ::close(results[1]);
        m_commands = commands[1];
        m_results = results[0];
        double ready = 0;
        if (!readFrom(&ready))
            bench::fail(Name, "a side did not make ready");
    }

    ~Side()
    {
        ::close(m_commands);
        ::close(m_results);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }

    double round()
    {
        const char go = 'r';
        double ms = 0;
        if (::write(m_commands, &go, 1) != 1 || !readFrom(&ms))
            bench::fail(Name, "a side stopped");
        return ms;
    }

private:
    bool readFrom(double *value)
    {
        std::size_t got = 0;
        char *bytes = reinterpret_cast<char *>(value);
        while (got < sizeof *value) {
            const ssize_t n = ::read(m_results, bytes + got, sizeof *value - got);
            if (n <= 0)
                return false;
            got += static_cast<std::size_t>(n);
        }
        return true;
    }

    static void serve(int commands, int results, int otherIds)
    {
        const std::string home = bench::driverHome(Name);
        bench::configureLog(home, {});
        // A handle of its own keeps the library in use throughout, as in a program.
        void *kept = nullptr;
        if (librvk_create(&kept) != 0)
            bench::fail(Name, "no handle");
        for (int i = 0; i < CyclesPerRound; ++i)
            cycle(L"warm-up");
        for (int i = 0; i < otherIds; ++i)
            cycle((L"terminal-" + std::to_wstring(i)).c_str());
        for (int i = 0; i < CyclesPerRound; ++i)
            cycle(L"kitchen");
        double ms = 0;
        bool ok = ::write(results, &ms, sizeof ms) == sizeof ms;
        char go = 0;
        while (ok && ::read(commands, &go, 1) == 1) {
            const auto start = bench::Clock::now();
            for (int i = 0; i < CyclesPerRound; ++i)
                cycle(L"kitchen");
            ms = bench::millisecondsSince(start);
            ok = ::write(results, &ms, sizeof ms) == sizeof ms;
        }
        librvk_destroy(&kept);
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }

    pid_t m_pid = -1;
    int m_commands = -1;
    int m_results = -1;
};

}

int main()
{
    std::fflush(stdout); // nothing buffered goes out twice through the forks
    const int rounds = bench::benchSize(Name, 8);
    Side fresh(0);
    Side known(OtherIds);
    std::vector<double> floor;
    std::vector<double> value;
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            floor.push_back(fresh.round());
            value.push_back(known.round());
        } else {
            value.push_back(known.round());
            floor.push_back(fresh.round());
        }
    }
    // The figures are of all the cycles (a round's time times the rounds); the ratio is the median of
    // the rounds' own ratios.
    for (double &ms : floor)
        ms *= rounds;
    for (double &ms : value)
        ms *= rounds;
    std::printf("cycles: %d under one id in rounds of %d, with no other id and after %d other ids\n",
                rounds * CyclesPerRound, CyclesPerRound, OtherIds);
    bench::pairedReport(bench::benchLabel(Name, rounds).c_str(), value, floor, "ms", Goal);
    return 0;
}
