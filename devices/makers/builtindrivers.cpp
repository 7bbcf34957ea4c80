#include "devices/makers/builtindrivers.h"

#include "devices/kkt/driverregistry.h"
#include "devices/makers/rrelectro/rrelectrokktdevice.h"

#include <mutex>

namespace Kkt {

void registerBuiltInDrivers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        DriverRegistry& registry = DriverRegistry::instance();
        if (!registry.contains(QStringLiteral("rr_electro")))
            registry.add(QStringLiteral("rr_electro"),
                         [](const QJsonObject& settings) -> IDevice* { return new RRElectro::KktDevice(settings); });
    });
}

} // namespace Kkt
