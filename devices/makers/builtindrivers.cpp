#include "devices/makers/builtindrivers.h"

#include "devices/kkt/driverregistry.h"
#include "devices/makers/kassatka/kassatkakktdevice.h"
#include "devices/makers/mitsu/mitsukktdevice.h"
#include "devices/makers/orbek/orbekkktdevice.h"
#include "devices/makers/rrelectro/rrelectrokktdevice.h"

#include <mutex>

namespace Kkt {

namespace {

void addOnce(DriverRegistry& registry, const QString& type, DriverRegistry::Creator creator)
{
    if (!registry.contains(type))
        registry.add(type, std::move(creator));
}

} // namespace

void registerBuiltInDrivers()
{
    static std::once_flag once;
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
    });
}

} // namespace Kkt
