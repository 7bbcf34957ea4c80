#include "devices/shared/appexception.h"

#include <QObject>

namespace KktPrintingShared {

QString AppException::message() const
{
    return QObject::tr("Неизвестная ошибка");
}

QString AppException::description() const
{
    return {};
}

} // namespace KktPrintingShared
