#include "services/syncdb/ilocalsyncdbservice.h"

QString ILocalSyncDbService::sendRunFlow(const QString& flowName, const QJsonObject& args)
{
    Q_UNUSED(flowName)
    Q_UNUSED(args)
    return {};
}
