#include "appcore/flowdispatcher.h"

#include "appcore/appenv.h"
#include "appcore/flowargsmask.h"
#include "appcore/remoteflowallowlist.h"
#include "appcore/remoteflowuser.h"
#include "exceptions/appexception.h"
#include "exceptions/textexception.h"
#include "flows/flowfactory.h"
#include "flows/iflow.h"
#include "services/useraccess/userrights.h"
#include "utils/logmessage.h"

#include <QCoreApplication>

#include <memory>

namespace {

using ResultList = QList<QJSValue>;

// What became of a flow's future.
struct Outcome
{
    enum Kind { Finished, Failed, Canceled } kind = Finished;
    ResultList values;
    std::exception_ptr exception;
    QString message;
    QString description;
};

Outcome outcomeOf(QFuture<ResultList>& future)
{
    Outcome outcome;
    try {
        future.waitForFinished();
        if (future.resultCount() > 0) {
            outcome.values = future.result();
            return outcome;
        }
        outcome.kind = Outcome::Canceled;
        outcome.message = AppException().message();
        return outcome;
    } catch (const AppException& e) {
        outcome.message = e.message();
        outcome.description = e.description();
        outcome.exception = std::current_exception();
    } catch (const std::exception& e) {
        outcome.message = AppException().message();
        outcome.description = QString::fromUtf8(e.what());
        outcome.exception = std::current_exception();
    } catch (...) {
        outcome.message = AppException().message();
        outcome.exception = std::current_exception();
    }
    outcome.kind = Outcome::Failed;
    return outcome;
}

Outcome canceledOutcome()
{
    Outcome outcome;
    outcome.kind = Outcome::Canceled;
    outcome.message = AppException().message();
    return outcome;
}

// A flow run for the future form: owns the flow until its result is handled
// and settles the promise once.
struct FutureRun
{
    std::unique_ptr<IFlow> flow;
    QString name;
    QPromise<FlowResult> promise;
    bool settled = false;

    void settle(Outcome outcome)
    {
        if (settled)
            return;
        settled = true;
        switch (outcome.kind) {
        case Outcome::Failed:
            promise.setException(outcome.exception);
            break;
        case Outcome::Canceled:
            promise.future().cancel();
            break;
        case Outcome::Finished:
            if (FlowResult::isFailure(outcome.values)) {
                const QString message = FlowResult::message(outcome.values);
                const QString description = FlowResult::description(outcome.values);
                VL_LOG_WARNING("[FLOW_RESULT] name=", name, " status=error", " msg=", message, " desc=", description);
                promise.setException(TextException(message, description));
            } else {
                VL_LOG_DEBUG("[FLOW_RESULT] name=", name, " status=ok");
                promise.addResult(FlowResult(std::move(outcome.values)));
            }
            break;
        }
        promise.finish();
        flow.reset();
    }
};

// A flow run for the screens: owns the flow and the callback until the
// callback has been answered once, on the GUI thread.
struct CallbackRun
{
    std::unique_ptr<IFlow> flow;
    QString name;
    QJSValue callback;
    bool answered = false;

    void answer(const Outcome& outcome)
    {
        if (answered)
            return;
        answered = true;
        QJSValueList arguments;
        if (outcome.kind == Outcome::Finished) {
            if (FlowResult::isFailure(outcome.values))
                VL_LOG_WARNING("[FLOW_RESULT] name=", name, " status=error", " msg=", FlowResult::message(outcome.values),
                               " desc=", FlowResult::description(outcome.values));
            else
                VL_LOG_DEBUG("[FLOW_RESULT] name=", name, " status=ok");
            arguments = outcome.values;
        } else {
            // A flow that failed outside its result list still gets an answer.
            VL_LOG_WARNING("[FLOW_RESULT] name=", name, " status=error", " msg=", outcome.message,
                           " desc=", outcome.description);
            arguments = {QJSValue(outcome.message), QJSValue(outcome.description)};
        }
        if (callback.isCallable())
            callback.call(arguments);
        callback = QJSValue();
        flow.reset();
    }
};

} // namespace

FlowDispatcher::FlowDispatcher(AppEnv* env, const AppServices* services) : m_env(env), m_services(services) {}

QFuture<FlowResult> FlowDispatcher::dispatch(const QString& name, const QJsonObject& args)
{
    return dispatch(name, args, static_cast<const User*>(nullptr));
}

QFuture<FlowResult> FlowDispatcher::dispatch(const QString& name, const QJsonObject& args, const User* peer)
{
    VL_LOG_DEBUG("[FLOW] name=", name, " args=", FlowArgsMask::logText(name, args));
    auto run = std::make_shared<FutureRun>();
    run->flow.reset(FlowFactory::create(name, m_env, *m_services, args));
    if (peer)
        run->flow->actFor(*peer);
    run->name = name;
    QFuture<FlowResult> result = run->promise.future();
    run->promise.start();

    // The continuation runs where the flow's future finishes; a cancelled
    // flow skips it and reaches the cancellation handler instead.
    run->flow->run()
        .then([run](QFuture<ResultList> finished) { run->settle(outcomeOf(finished)); })
        .onCanceled([run] { run->settle(canceledOutcome()); });
    return result;
}

void FlowDispatcher::dispatch(const QString& name, const QJsonObject& args, const QJSValue& callback)
{
    auto run = std::make_shared<CallbackRun>();
    run->flow.reset(FlowFactory::create(name, m_env, *m_services, args));
    run->name = name;
    run->callback = callback;
    VL_LOG_DEBUG("[FLOW] name=", name, " args=", FlowArgsMask::logText(name, args));

    QObject* gui = QCoreApplication::instance();
    run->flow->run()
        .then(gui, [run](QFuture<ResultList> finished) { run->answer(outcomeOf(finished)); })
        .onCanceled(gui, [run] { run->answer(canceledOutcome()); });
}

void FlowDispatcher::runRemoteDispatch(const QString& flowName, const QJsonObject& args,
                                       const FlowResultPromise& promise)
{
    VL_LOG_DEBUG("[FLOW][REMOTE][RUN] name=", flowName, " status=run args=", FlowArgsMask::masked(flowName, args));
    if (!RemoteFlowAllowList::isAllowed(flowName)) {
        VL_LOG_WARNING("[FLOW][REMOTE][RUN] name=", flowName, " status=error reason=not-allowed");
        if (promise) {
            promise->setException(TextException(
                QCoreApplication::translate("AppCore", "Действие недоступно с другого устройства"),
                QCoreApplication::translate("AppCore", "Действие «%1» выполняется только на этом терминале")
                    .arg(flowName)));
            promise->finish();
        }
        return;
    }

    QJsonObject flowArgs = args;
    const int userId = RemoteFlowUser::take(flowArgs);
    User user;
    QString description;
    const QString refusal = refusalForPeer(flowName, flowArgs, userId, &user, &description);
    if (!refusal.isEmpty()) {
        if (promise) {
            promise->setException(TextException(refusal, description));
            promise->finish();
        }
        return;
    }
    VL_LOG_DEBUG("[FLOW][REMOTE][RUN] name=", flowName, " user=", user.id);
    dispatchInto(flowName, flowArgs, promise, &user);
}

QString FlowDispatcher::refusalForPeer(const QString& flowName, const QJsonObject& args, int userId, User* user,
                                       QString* description) const
{
    *user = (m_env && userId > 0) ? m_env->userModel.getById(userId) : User();
    if (!user->isValid() || !user->is_active || user->deleted_at != 0) {
        VL_LOG_WARNING("[FLOW][REMOTE][RUN] name=", flowName, " status=error reason=no-user user=", userId);
        *description = QCoreApplication::translate("AppCore", "Войдите на устройстве заново");
        return QCoreApplication::translate("AppCore", "Пользователь устройства не найден");
    }
    const QString operation = RemoteFlowAllowList::operationFor(flowName, args);
    if (operation.isEmpty())
        return QString();
    const UserRights::Decision decision = UserRights::decide(*user, operation);
    if (decision == UserRights::Granted)
        return QString();
    VL_LOG_WARNING("[FLOW][REMOTE][RUN] name=", flowName, " status=error reason=no-right user=", user->id,
                   " operation=", operation);
    switch (decision) {
    case UserRights::Undefined:
        *description = QString();
        return QCoreApplication::translate("AppCore", "Доступ не определен");
    case UserRights::NeedsConfirmation:
        *description = QCoreApplication::translate("AppCore", "Действие «%1» требует подтверждения другим пользователем")
                           .arg(flowName);
        break;
    default:
        *description =
            QCoreApplication::translate("AppCore", "У пользователя нет права на действие «%1»").arg(flowName);
        break;
    }
    return QCoreApplication::translate("AppCore", "Недостаточно прав");
}

void FlowDispatcher::addReceiptItem(const FlowResultPromise& promise, const QJsonObject& data)
{
    if (promise)
        promise->start();
    dispatchInto(QStringLiteral("create_receipt_item"), data, promise);
}

void FlowDispatcher::dispatchInto(const QString& name, const QJsonObject& args, const FlowResultPromise& promise)
{
    dispatchInto(name, args, promise, nullptr);
}

void FlowDispatcher::dispatchInto(const QString& name, const QJsonObject& args, const FlowResultPromise& promise,
                                  const User* peer)
{
    if (!promise)
        return;
    dispatch(name, args, peer)
        .then([promise](QFuture<FlowResult> finished) {
            try {
                finished.waitForFinished();
                if (finished.resultCount() > 0)
                    promise->addResult(finished.result());
                else
                    promise->future().cancel();
            } catch (const AppException& e) {
                promise->setException(e);
            } catch (...) {
                // Whatever else went wrong, the peer gets an answer.
                promise->setException(AppException());
            }
            promise->finish();
        })
        .onCanceled([promise] {
            promise->future().cancel();
            promise->finish();
        });
}
