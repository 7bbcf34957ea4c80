#pragma once

#include "devices/kkt/familyentry.h"

namespace Orbek {

// The first maker's register family (the mock register is of it too): JSON
// tasks, answers with "fiscalParams".
Kkt::FamilyEntry familyEntry();

} // namespace Orbek
