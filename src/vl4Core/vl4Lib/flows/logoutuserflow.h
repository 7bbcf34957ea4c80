#pragma once

#include "flows/iflow.h"

// "logout_user" (no arguments): ends the current user's sign-in - the
// environment's current user becomes an empty user. Shifts, the current order
// and the store stay as they are. Answers at once with an empty list.
class LogoutUserFlow : public IFlow
{
public:
    LogoutUserFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;
};
