#pragma once
// The classic interface's start banner, written once per process.

namespace oxdrv {

// The library's version, also the initial value of the property DriverVersion.
inline constexpr const char* kClassicDriverVersion = "1.6.0.447";

// Logs the banner on the logger "classic_oxdrv".
void classicLogInit();
// The build time stamp: year-month-dayThours:minutes:seconds.
const char* classicBuildStamp();

} // namespace oxdrv
