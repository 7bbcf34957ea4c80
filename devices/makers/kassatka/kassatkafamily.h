#pragma once

#include "devices/kkt/familyentry.h"

namespace Kassatka {

// The Kassatka register family: REST requests of its own, no task bodies
// taken unchanged, answers with "FiscalDocNumber" and "FiscalSign".
Kkt::FamilyEntry familyEntry();

} // namespace Kassatka
