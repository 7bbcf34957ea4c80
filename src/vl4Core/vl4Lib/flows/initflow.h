#pragma once

#include "flows/iflow.h"

class UserModel;

// "init_user_flow" {"code": text, optional}: establishes the current user,
// from a PIN code or from the user of the waiter section, after reloading the
// user list model, and brings the shifts in line as the PIN sign-in does.
//
// With a code: the active, not deleted user with that PIN (else [true]); its
// id is written as the user_id of the stored "waiter-config" row (the stored
// section passes the address rules again; the environment's section is not
// changed). Without a code: the user whose id is the environment's waiter
// section's user_id; when there is none, or that user is deleted or inactive,
// the current user becomes empty (ending a previous sign-in).
//
// Results: [false] done; [true] no user has the code; [message, description]
// a store failure (logged "[FLOW][INIT] status=error ..."). Runs on the thread
// pool; the code never appears in a log line.
class InitUserFlow : public IFlow
{
public:
    InitUserFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

private:
    QList<QJSValue> body();

    QString m_code;
    UserModel* m_userModel;
};
