#pragma once

#include "appcore/iservice.h"

#include <QFuture>
#include <QJSValue>
#include <QPromise>
#include <QRecursiveMutex>
#include <QString>

#include <memory>

class AppEnv;
class UserModel;

// Whether the signed-in staff user may perform an operation.
//
// Each user carries an access text with one character per right, at the
// positions of the operation table (UserRights, which also decides): "a"
// grants, "i" grants only when another user confirms with a PIN
// (requestAccess is emitted and the check waits for pinCodeAccess or reject),
// any other character — or none, when the text is shorter — refuses. The view
// names of the layout are not operations.
//
// Checks come in two forms. The callback form answers exactly once, on the
// caller's thread: false when granted, otherwise a refusal (the text
// "Доступ запрещен" when refused, rejected or replaced by a newer check,
// "Доступ не определен" for a user without an access text, true for an
// operation the table does not know). The future form finishes when granted
// and fails (TextException) or is cancelled otherwise. At most one check
// waits for a PIN; a new check replaces it.
//
// Every slot holds one recursive lock while it runs, callbacks and the signal
// included (the same thread may call back in).
class UserAccessService : public IService
{
    Q_OBJECT
public:
    explicit UserAccessService(AppEnv* env, QObject* parent = nullptr);
    ~UserAccessService() override;

    // The refusal texts of the checks: "Доступ запрещен" and "Доступ не
    // определен" (translated in the context UserAccessService).
    static QString refusedText();
    static QString undefinedText();

public slots:
    void run() override;
    void stop() override;

    void can(const QString& action, QJSValue callback);
    QFuture<void> can(const QString& action);
    // A PIN for the waiting check: true when that PIN's user grants it.
    bool pinCodeAccess(const QString& pin);
    // Refuses the waiting check.
    void reject();

signals:
    void requestAccess();

private:
    class AccessRequest;

    // Replaces the waiting check and decides the new one from the access text.
    void startRequest(std::unique_ptr<AccessRequest> request, const QString& access);

    AppEnv* m_env;
    UserModel* m_users;
    mutable QRecursiveMutex m_mutex;
    std::unique_ptr<AccessRequest> m_request;
};
