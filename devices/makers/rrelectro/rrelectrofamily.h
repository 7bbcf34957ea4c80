#pragma once

#include "devices/kkt/familyentry.h"

namespace RRElectro {

// The RR-Electro register family: the first maker's JSON tasks, answers with
// "fiscalParams" (numbers of a wrong form read as unknown).
Kkt::FamilyEntry familyEntry();

} // namespace RRElectro
