/*
 * Ties the register family to its names, its answer parser and its JSON task form.
 */
#include "devices/makers/orbek/orbekfamily.h"

#include "devices/makers/orbek/orbekanswereparser.h"

namespace Orbek {

Kkt::FamilyEntry familyEntry()
{
    return Kkt::FamilyEntry::of<OrbekAnswereParser>(Kkt::Family::Orbek, "Orbek", "orbek", Kkt::TaskBodies::JsonTasks);
}

} // namespace Orbek
