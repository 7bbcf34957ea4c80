/*
 * Fills the process-wide driver registry with a creator for each built-in register type and an
 * entry for each maker's family. Both kinds go through a lookup first, so whatever a caller put
 * there earlier stays in place.
 */
#include "devices/makers/builtindrivers.h"

#include "devices/kkt/driverregistry.h"
#include "devices/makers/kassatka/kassatkafamily.h"
#include "devices/makers/kassatka/kassatkakktdevice.h"
#include "devices/makers/mitsu/mitsufamily.h"
#include "devices/makers/mitsu/mitsukktdevice.h"
#include "devices/makers/orbek/orbekfamily.h"
#include "devices/makers/orbek/orbekkktdevice.h"
#include "devices/makers/rrelectro/rrelectrofamily.h"
#include "devices/makers/rrelectro/rrelectrokktdevice.h"

#include <mutex>

namespace Kkt {

namespace {

void addOnce(DriverRegistry& registry, const QString& type, DriverRegistry::Creator creator)
{
    if (!registry.contains(type))
        registry.add(type, std::move(creator));
}

void addFamilyOnce(DriverRegistry& registry, const FamilyEntry& entry)
{
    // The lookup goes by the family's number, so two entries for one family cannot both get in
    // through here.
    if (!registry.family(numberOf(entry.family)))
        registry.addFamily(entry);
}

} // namespace

void registerBuiltInDrivers()
{
    static std::once_flag once;
    // Concurrent callers wait until the first has finished, so each returns with the registry
    // filled; if a registration throws, the flag stays unset and the next call tries again.
    std::call_once(once, [] {
        DriverRegistry& registry = DriverRegistry::instance();
        addOnce(registry, QStringLiteral("rr_electro"),
                [](const QJsonObject& settings) -> IDevice* { return new RRElectro::KktDevice(settings); });
        addOnce(registry, QStringLiteral("kassatka"),
                [](const QJsonObject& settings) -> IDevice* { return new Kassatka::KktDevice(settings); });
        addOnce(registry, QStringLiteral("mitsu"),
                [](const QJsonObject& settings) -> IDevice* { return new Mitsu::KktDevice(settings); });
        addOnce(registry, QStringLiteral("orbek"),
                [](const QJsonObject& settings) -> IDevice* { return new Orbek::KktDevice(settings); });
        // The mock register is of the first maker's family.
        for (const FamilyEntry& entry : {RRElectro::familyEntry(), Kassatka::familyEntry(), Mitsu::familyEntry(),
                                         Orbek::familyEntry()})
            addFamilyOnce(registry, entry);
    });
}

} // namespace Kkt
