#include "flows/booking/ibookingflow.h"

#include "exceptions/textexception.h"
#include "flows/flowtexts.h"
#include "repos/logicservice.h"
#include "services/syncdb/backsyncdbservice.h"

#include <QDateTime>

IBookingFlow::IBookingFlow(AppEnv* env, const AppServices& services, const QJsonObject& params, const QString& name,
                           const FlowLogSite& log)
    : FlowFrame(env, services, params, name, log), syncService(services.syncDBService)
{
}

void IBookingFlow::sendToCloud(const QJsonObject& request) const
{
    if (!syncService)
        throw TextException(FlowTexts::tr(FlowTexts::LogicError), QString());
    QFuture<QJsonObject> reply = syncService->httpRequestFuture(request);
    reply.waitForFinished();
    reply.result();
}

QList<TableBookingToTable> IBookingFlow::storedLinks(const QString& bookingUuid) const
{
    return logicService->tableBooking(bookingUuid).tableBookingsToTable().result();
}

QString IBookingFlow::nowText()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz")) + QStringLiteral("+00:00");
}
