// Benchmark rvk10-many-ids: 400 handles made under one id, each writing one log line to its
// id's files and destroyed again, after 2,000 handles of other ids have come and gone in the
// same way: what a program pays for every id it ever used (its log categories, appenders and
// thread links stay known to the library).
//
// Floor, measured in the same run: the same 400 cycles before any other id was used.
// Both sides are taken as the median of eight rounds of 50 cycles. No register is needed:
// a handle is made, logs and is destroyed without being opened.
//
// Last line: BENCH rvk10-many-ids: <ms> ms floor <ms> ms ratio <r> goal <= 1.5

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_emulator.h"
#include "librvk10.h"

namespace {

constexpr int Rounds = 8;
constexpr int CyclesPerRound = 50;
constexpr int OtherIds = 2000;
constexpr double Goal = 1.5;

void cycle(const wchar_t *id)
{
    void *handle = nullptr;
    if (librvk_create_with_id(&handle, id) != 0)
        bench::fail("rvk10-many-ids", "a handle could not be made");
    if (librvk_log_write_ex(handle, L"FiscalPrinter", LIBRVK_LOG_INFO, L"kitchen ticket printed") != 0)
        bench::fail("rvk10-many-ids", "a log line could not be written");
    librvk_destroy(&handle);
}

// The milliseconds of all rounds' cycles, taking each round's median share: the median round
// times the rounds.
double cycles(const wchar_t *id)
{
    std::vector<double> rounds;
    for (int round = 0; round < Rounds; ++round) {
        const auto start = bench::Clock::now();
        for (int i = 0; i < CyclesPerRound; ++i)
            cycle(id);
        rounds.push_back(bench::millisecondsSince(start));
    }
    std::sort(rounds.begin(), rounds.end());
    return (rounds[Rounds / 2 - 1] + rounds[Rounds / 2]) / 2 * Rounds;
}

}

int main()
{
    const std::string home = bench::driverHome("rvk10-many-ids");
    bench::configureLog(home, {});
    // A handle of its own keeps the library in use throughout, as in a program.
    void *kept = nullptr;
    if (librvk_create(&kept) != 0)
        bench::fail("rvk10-many-ids", "no handle");
    for (int i = 0; i < CyclesPerRound; ++i)
        cycle(L"warm-up");

    const double floor = cycles(L"kitchen");
    for (int i = 0; i < OtherIds; ++i)
        cycle((L"terminal-" + std::to_wstring(i)).c_str());
    const double value = cycles(L"kitchen");

    librvk_destroy(&kept);
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    std::printf("cycles: %d under one id, before and after %d other ids\n", Rounds * CyclesPerRound, OtherIds);
    std::printf("BENCH rvk10-many-ids: %.3f ms floor %.3f ms ratio %.2f goal <= %g\n", value, floor, value / floor, Goal);
    return 0;
}
