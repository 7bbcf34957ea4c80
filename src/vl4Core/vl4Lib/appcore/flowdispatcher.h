#pragma once

#include "appcore/appservices.h"
#include "appcore/flowresult.h"
#include "entities/user.h"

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
    QFuture<FlowResult> dispatch(const QString& name, const QJsonObject& args);

    // The form the screens use: calls `callback` on the GUI thread with the
    // values of the result list as its arguments. A flow whose future fails or
    // is cancelled still answers: with the failure's message and description.
    void dispatch(const QString& name, const QJsonObject& args, const QJSValue& callback);

    // A flow asked for by another device: only flows of the remote allow-list
    // run, and only for the user signed in on that device (RemoteFlowUser)
    // when that user is known here and holds the flow's right
    // (RemoteFlowAllowList::operationFor, UserRights); the flow then acts for
    // that user. The promise always gets an answer: the FlowResult, or the
    // failure or refusal as an exception.
    void runRemoteDispatch(const QString& flowName, const QJsonObject& args, const FlowResultPromise& promise);

    // The code-check service's request to add a receipt item: starts the
    // promise and runs "create_receipt_item" with the data into it.
    void addReceiptItem(const FlowResultPromise& promise, const QJsonObject& data);

    // Runs the flow through the future form and settles the promise from its
    // outcome: the FlowResult, or the failure as an exception (never left
    // unanswered).
    void dispatchInto(const QString& name, const QJsonObject& args, const FlowResultPromise& promise);

private:
    // The future form for a flow run by this terminal's user, or (with
    // `peer`) for another device's user.
    QFuture<FlowResult> dispatch(const QString& name, const QJsonObject& args, const User* peer);
    void dispatchInto(const QString& name, const QJsonObject& args, const FlowResultPromise& promise,
                      const User* peer);
    // The reason a flow asked for by another device must not run for its
    // user; empty when it may. Sets `user` to that user.
    QString refusalForPeer(const QString& flowName, const QJsonObject& args, int userId, User* user,
                           QString* description) const;

    AppEnv* m_env;
    const AppServices* m_services;
};
