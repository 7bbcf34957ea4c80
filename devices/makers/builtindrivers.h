#pragma once

namespace Kkt {

// Registers the register drivers built into the program and their
// families' entries with the driver registry, once per process; a type (a
// family) a caller registered before keeps its driver (its entry).
void registerBuiltInDrivers();

} // namespace Kkt
