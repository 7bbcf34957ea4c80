#include "devices/makers/rrelectro/rrelectrofamily.h"

#include "devices/makers/rrelectro/rrelectroanswereparser.h"

namespace RRElectro {

Kkt::FamilyEntry familyEntry()
{
    return Kkt::FamilyEntry::of<RRElectroAnswereParser>(Kkt::Family::RRElectro, "RR-Electro", "rr_electro", Kkt::TaskBodies::JsonTasks);
}

} // namespace RRElectro
