#include "devices/makers/rrelectro/rrelectroalignment.h"

namespace RRElectro {

QString alignmentName(int qtAlignment)
{
    switch (qtAlignment) {
    case 1:
        return QStringLiteral("left");
    case 2:
        return QStringLiteral("right");
    case 132:
        return QStringLiteral("center");
    default:
        return {};
    }
}

} // namespace RRElectro
