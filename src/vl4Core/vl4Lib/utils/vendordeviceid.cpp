#include "utils/vendordeviceid.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QUuid>

namespace {

QMutex idMutex;
const QString IdKey = QStringLiteral("device/vendor_id");

} // namespace

QString vendorDeviceId(QSettings& settings)
{
    QMutexLocker lock(&idMutex);
    QString id = settings.value(IdKey).toString();
    if (id.isEmpty()) {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        settings.setValue(IdKey, id);
        settings.sync();
    }
    return id;
}

QString vendorDeviceId()
{
    QSettings settings;
    return vendorDeviceId(settings);
}
