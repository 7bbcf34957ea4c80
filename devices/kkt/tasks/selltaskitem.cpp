/*
 * Builds the industry requisite text of a marked position from the check fields stored with it, or
 * an empty string.
 */
#include "devices/kkt/tasks/selltaskitem.h"

namespace Kkt {

QString SellTaskItem::industryRequisiteValue() const
{
    if (markcode.isEmpty() || reqId.isEmpty())
        return {};
    const QString check = QStringLiteral("UUID=%1&Time=%2").arg(reqId, reqTimestamp);
    if (clInst.isEmpty() && clVersion.isEmpty())
        return check;
    return QStringLiteral("%1&Inst=%2&Ver=%3").arg(check, clInst, clVersion);
}

} // namespace Kkt
