#pragma once

#include "devices/kkt/familyentry.h"

namespace Mitsu {

// The Mitsu register family: text commands, answers in their "xml" text.
Kkt::FamilyEntry familyEntry();

} // namespace Mitsu
