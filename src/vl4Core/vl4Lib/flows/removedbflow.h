#pragma once

#include "flows/iflow.h"

// "remove_db" (no arguments): returns the terminal to its state before the
// first sign-in. On the calling thread (the GUI thread, which it blocks while
// the store is rebuilt), in this order: stops every service of the bundle,
// resets the environment, empties the log store, drops every table of the
// local store, sends the cloud's sync-off request (not waited for), and runs
// again the log, database, environment, user-access and business-access
// services. The others stay stopped; when they start again is the
// application core's decision. The current user is left as it was.
//
// Results: [false] done; ["Не удалось удалить базу данных", why] when the
// tables could not be dropped (the services are started again all the same);
// [message, description] when a service fails to start again (logged
// "[FLOW][REMOVEDB] status=error ...").
class RemoveDbFlow : public IFlow
{
public:
    RemoveDbFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

private:
    AppServices services;
};
