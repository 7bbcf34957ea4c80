#pragma once

namespace Kkt {

// Enters the register drivers built into the program in the driver registry
// (each type only when nothing is registered under it yet); once per process.
void registerBuiltInDrivers();

} // namespace Kkt
