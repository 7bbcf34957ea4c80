#pragma once

#include "appcore/iservice.h"

#include <QFuture>
#include <QHash>
#include <QJSValue>
#include <QPromise>
#include <QRecursiveMutex>
#include <QString>

#include <memory>

class AppEnv;
class User;
class UserModel;

// Whether the signed-in staff user may perform an operation.
//
// Each user carries an access text with one character per right, at the
// positions of the operation table below: "a" grants, "i" grants only when
// another user confirms with a PIN (requestAccess is emitted and the check
// waits for pinCodeAccess or reject), any other character — or none, when the
// text is shorter — refuses.
//
//   open_shift 0, close_shift 1, open_personal_shift 2, remove_db 6,
//   exit_from_app 7, create_order 8, edit_order 9, remove_order 10,
//   payment_order 11, interaction_with_devices 12, create_transaction 13,
//   order_dangerous_operation 15, return_order 16, edit_openned_keg 17,
//   edit_menu 18, crud_invoice 19, crud_writeoff 20, crud_inventory 21
//   (views, not checked here: view_stats_shifts 3, view_other_personal_shift 4,
//   view_other_receipt 5, view_transaction 14, view_warehouse_reports 22)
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
    enum class Decision { Granted, NeedsConfirmation, Refused };

    explicit UserAccessService(AppEnv* env, QObject* parent = nullptr);
    ~UserAccessService() override;

    // The position of the operation in the access text, or -1.
    int position(const QString& operation) const;
    // The decision an access text gives for an operation the table knows.
    static Decision decide(const QString& access, int position);
    // The decision for the user, with no way to ask for a confirming PIN (a
    // flow run for another device): an unknown operation or a user without an
    // access text is refused.
    Decision decideFor(const User& user, const QString& operation) const;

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
    QHash<QString, int> m_viewAccess;
    QHash<QString, int> m_operationAccess;
    mutable QRecursiveMutex m_mutex;
    std::unique_ptr<AccessRequest> m_request;
};
