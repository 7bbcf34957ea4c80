#pragma once

namespace Kkt {

// Registers the register drivers built into the program with the driver
// registry, once per process; a type a caller registered before keeps its
// driver.
void registerBuiltInDrivers();

} // namespace Kkt
