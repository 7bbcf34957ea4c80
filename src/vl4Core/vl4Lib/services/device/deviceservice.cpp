/*
 * Gives the slots empty bodies; executeSqlQuery() hands back an already finished future, so a
 * waiting caller goes on.
 */
#include "services/device/deviceservice.h"

DeviceService::DeviceService(QObject* parent) : IService(parent) {}

void DeviceService::run() {}

void DeviceService::stop() {}

void DeviceService::launchTest(QJSValue) {}

QFuture<void> DeviceService::executeSqlQuery(QString)
{
    return QtFuture::makeReadyFuture();
}
