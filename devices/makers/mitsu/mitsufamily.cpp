/*
 * Bundles the answer parser, names and task body kind of this family into one entry.
 */
#include "devices/makers/mitsu/mitsufamily.h"

#include "devices/makers/mitsu/mitsuanswerparser.h"

namespace Mitsu {

Kkt::FamilyEntry familyEntry()
{
    return Kkt::FamilyEntry::of<AnswerParser>(Kkt::Family::Mitsu, "Mitsu", "mitsu", Kkt::TaskBodies::XmlCommands);
}

} // namespace Mitsu
