/*
 * Builds the registry entry that binds the Kassatka family to its own answer parser.
 */
#include "devices/makers/kassatka/kassatkafamily.h"

#include "devices/makers/kassatka/kassatkaanswereparser.h"

namespace Kassatka {

Kkt::FamilyEntry familyEntry()
{
    return Kkt::FamilyEntry::of<KassatkaAnswereParser>(Kkt::Family::Kassatka, "Kassatka", "kassatka", Kkt::TaskBodies::None);
}

} // namespace Kassatka
