/*
 * Turns the compiler's date and time macros into a sortable stamp during compilation, and writes
 * it with the driver version to the log as a start banner.
 */
#include "classic/ClassicLog.h"

#include "log/Log.h"

#include <spdlog/logger.h>

namespace oxdrv {
namespace {

// Compares three letters at a time: "Mar" matches at m = 2, offset 6, and gives 3. An unknown name
// gives 0.
constexpr int monthOf(const char* date)
{
    constexpr const char* names = "JanFebMarAprMayJunJulAugSepOctNovDec";
    for (int m = 0; m < 12; ++m)
        if (names[3 * m] == date[0] && names[3 * m + 1] == date[1] && names[3 * m + 2] == date[2])
            return m + 1;
    return 0;
}

// __DATE__ is "Mmm dd yyyy" (day padded with a space), __TIME__ "hh:mm:ss".
struct Stamp {
    char text[20] = {};
    constexpr Stamp(const char* date, const char* time)
    {
        const int month = monthOf(date);
        // "Jan  5 2024" and "09:07:03" become "2024-01-05T09:07:03", 19 characters whose closing
        // zero fills the 20 of text.
        const char stamp[] = {date[7], date[8], date[9], date[10], '-', char('0' + month / 10), char('0' + month % 10), '-',
                              date[4] == ' ' ? '0' : date[4], date[5], 'T', time[0], time[1], ':', time[3], time[4], ':',
                              time[6], time[7], 0};
        for (int i = 0; i < 20; ++i)
            text[i] = stamp[i];
    }
};

constexpr Stamp kStamp(__DATE__, __TIME__);

} // namespace

const char* classicBuildStamp()
{
    return kStamp.text;
}

void classicLogInit()
{
    auto log = oxtools::getLog("classic_oxdrv");
    // The level is set first so that the info lines below are admitted.
    log->set_level(spdlog::level::info);
    log->info("classic_oxdrv log start!");
    log->info("classic_oxdrv version: {}", kClassicDriverVersion);
    log->info("build date: {}", classicBuildStamp());
}

} // namespace oxdrv
