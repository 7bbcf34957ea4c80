#pragma once

namespace Rvk10::FiscalPrinter::Orbek::Orbek25Tags {

// Fiscal tags that the protocol 2.x device treats on its own, and the device settings that
// stand in for them on registers that refuse them.
constexpr int FNS_URL = 1060;
constexpr int FFD_VERSION = 1209;
constexpr int SETTING_FNS_URL = 298;
constexpr int SETTING_FFD_VERSION = 287;

}
