#pragma once

#include "appcore/appservices.h"
#include "appcore/flowresult.h"
#include "entities/user.h"
#include "services/useraccess/userrights.h"

#include <QFuture>
#include <QJSValue>
#include <QJsonObject>
#include <QString>

class AppEnv;

// Runs named flows: creates each through FlowFactory, owns it until its result
// has been handled, logs the start and the result, and hands the result on.
class FlowDispatcher
{
public:
    // `services` must outlive the dispatcher (AppCore's own bundle).
    FlowDispatcher(AppEnv* env, const AppServices* services);

    // The future form: finishes with the flow's result list, or — when the
    // list reports a failure — with a TextException of its message and
    // description. A flow whose future fails passes its exception on; a
    // cancelled flow cancels the returned future. Continues in the thread that
    // finishes the flow.
    // The flow acts for `actingUser` when it is valid (a flow run for another
    // device), else for the signed-in user.
    QFuture<FlowResult> dispatch(const QString& name, const QJsonObject& args, const User& actingUser = User());

    // The form the screens use: calls `callback` on the GUI thread with the
    // values of the result list as its arguments. A flow whose future fails or
    // is cancelled still answers: with the failure's message and description.
    void dispatch(const QString& name, const QJsonObject& args, const QJSValue& callback);

    // A flow asked for by another device: only flows of the remote allow-list
    // run, only for the user that device signed in (named in the arguments,
    // RemoteFlowUser) and only within that user's rights (the right beside the
    // flow's allow-list entry, decided by UserRights; a right that needs
    // another user's PIN is refused); the flow then acts for that user. The
    // promise gets the FlowResult, or the failure or refusal as an exception
    // (a refusal, made before anything ran, as a RefusalException): it is
    // always answered.
    void runRemoteDispatch(const QString& flowName, const QJsonObject& args, const FlowResultPromise& promise);

    // The code-check service's request to add a receipt item: starts the
    // promise and runs "create_receipt_item" with the data into it.
    void addReceiptItem(const FlowResultPromise& promise, const QJsonObject& data);

    // Runs the flow through the future form and settles the promise from its
    // outcome: the FlowResult, or the failure as an exception (never left
    // unanswered).
    void dispatchInto(const QString& name, const QJsonObject& args, const FlowResultPromise& promise,
                      const User& actingUser = User());

private:
    static void refuse(const FlowResultPromise& promise, const QString& message, const QString& description);
    // The refusal of a flow whose right the user was not granted.
    static void refuseRight(const FlowResultPromise& promise, UserRights::Decision decision, const QString& flowName);

    AppEnv* m_env;
    const AppServices* m_services;
};
