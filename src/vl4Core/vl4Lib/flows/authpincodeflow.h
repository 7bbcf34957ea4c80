#pragma once

#include "flows/iflow.h"

class UserModel;

// "auth_pin_code" {"code": the digits typed}: signs a member of staff in by
// PIN. Finds the active, not deleted user whose PIN is the code among the users
// the user list model holds, makes that user the current user, fills an empty
// general shift with the newest one of the store and sets the personal shift
// to the user's newest personal shift under it (or an empty shift). Writes
// nothing to the store.
//
// The body runs on the thread pool, so the lock page never waits for the
// shift reads. Results: [false] signed in; ["Неверный код"] no such user (an
// empty code never signs anyone in); [message, description] when a read fails.
// The code never appears in a log line.
class AuthPinCodeFlow : public IFlow
{
public:
    AuthPinCodeFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

private:
    QList<QJSValue> body();

    QString m_code;
    UserModel* m_userModel;
};
