/*
 * Creates a named flow, runs it and turns the end of its future into one answer: a settled promise
 * or a script callback. Both dispatch forms put the flow in a shared run object captured by the
 * continuations, so it lives until settle() or answer() has handled an Outcome. A request from
 * another device must first pass the allow-list, user and rights checks of runRemoteDispatch(). It
 * then goes through dispatchInto(), which wraps the future form and copies its end into the given
 * promise. A refused request never gets as far as creating a flow.
 */
#include "appcore/flowdispatcher.h"

#include "appcore/appenv.h"
#include "appcore/flowargsmask.h"
#include "appcore/remoteflowallowlist.h"
#include "appcore/remoteflowuser.h"
#include "devices/shared/continuation.h"
#include "exceptions/appexception.h"
#include "exceptions/refusalexception.h"
#include "exceptions/textexception.h"
#include "flows/flowfactory.h"
#include "flows/iflow.h"
#include "services/useraccess/useraccessservice.h"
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
    // Set for Failed only; settle() stores it in the promise, while answer() uses the two texts
    // instead.
    std::exception_ptr exception;
    QString message;
    QString description;
};

// Turns a finished future into plain data, so that no exception leaves the continuation.
// waitForFinished() does not block on a future that is already finished; it is called because it
// rethrows the stored exception.
Outcome outcomeOf(QFuture<ResultList>& future)
{
    Outcome outcome;
    try {
        future.waitForFinished();
        // A future may finish without a result, and result() must not be called then; such an end
        // counts as a cancellation with the default AppException text.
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
        // An exception from outside the application's own classes gets the default message, and
        // its what() text becomes the description.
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
        // Both the continuation and the cancellation handler lead here; the first call decides,
        // and a later one must not touch the finished promise or the released flow.
        if (settled)
            return;
        settled = true;
        switch (outcome.kind) {
        case Outcome::Failed:
            // Passing the exception_ptr on keeps the original exception type for whoever reads the
            // future.
            promise.setException(outcome.exception);
            break;
        case Outcome::Canceled:
            // QPromise has no cancel() of its own, so the cancellation goes through its future.
            promise.future().cancel();
            break;
        case Outcome::Finished:
            // A flow can finish normally and still report failure in its list: ["No paper", "Load
            // a roll"] becomes a TextException with these two texts, while [] or ["", 5] is handed
            // on as a FlowResult. The check must come before the list is moved away.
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
        // Ends the promise after every branch; continuations attached to the future may run inside
        // this call, so the flow is released only afterwards.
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
        // Set before the callback is called, so that a second answer arriving during the call is
        // ignored.
        answered = true;
        QJSValueList arguments;
        if (outcome.kind == Outcome::Finished) {
            if (FlowResult::isFailure(outcome.values))
                VL_LOG_WARNING("[FLOW_RESULT] name=", name, " status=error", " msg=", FlowResult::message(outcome.values),
                               " desc=", FlowResult::description(outcome.values));
            else
                VL_LOG_DEBUG("[FLOW_RESULT] name=", name, " status=ok");
            // The whole list becomes the argument list, for success and reported failure alike:
            // ["", 7] calls callback("", 7).
            arguments = outcome.values;
        } else {
            // A flow that failed outside its result list still gets an answer.
            VL_LOG_WARNING("[FLOW_RESULT] name=", name, " status=error", " msg=", outcome.message,
                           " desc=", outcome.description);
            arguments = {QJSValue(outcome.message), QJSValue(outcome.description)};
        }
        if (callback.isCallable())
            callback.call(arguments);
        // Drops the script reference here, in the thread that called it, rather than wherever the
        // last holder of the run object goes away.
        callback = QJSValue();
        flow.reset();
    }
};

} // namespace

FlowDispatcher::FlowDispatcher(AppEnv* env, const AppServices* services) : m_env(env), m_services(services) {}

QFuture<FlowResult> FlowDispatcher::dispatch(const QString& name, const QJsonObject& args, const User& actingUser)
{
    VL_LOG_DEBUG("[FLOW] name=", name, " args=", FlowArgsMask::logText(name, args));
    auto run = std::make_shared<FutureRun>();
    // The services pointer is dereferenced without a test, so it must not be null.
    run->flow.reset(FlowFactory::create(name, m_env, *m_services, args));
    if (actingUser.isValid())
        run->flow->setActingUser(actingUser);
    run->name = name;
    // The future is taken and the promise started before the flow runs, because a flow may finish
    // before run() returns.
    QFuture<FlowResult> result = run->promise.future();
    run->promise.start();

    // The continuation runs where the flow's future finishes; a cancelled
    // flow skips it and reaches the cancellation handler instead.
    vl::onCanceled(
        vl::then(run->flow->run(), [run](QFuture<ResultList> finished) { run->settle(outcomeOf(finished)); }),
        [run] { run->settle(canceledOutcome()); });
    return result;
}

void FlowDispatcher::dispatch(const QString& name, const QJsonObject& args, const QJSValue& callback)
{
    auto run = std::make_shared<CallbackRun>();
    run->flow.reset(FlowFactory::create(name, m_env, *m_services, args));
    run->name = name;
    run->callback = callback;
    VL_LOG_DEBUG("[FLOW] name=", name, " args=", FlowArgsMask::logText(name, args));

    // As the context object, the application makes both handlers run in its own thread, the one
    // where the script callback may be called.
    QObject* gui = QCoreApplication::instance();
    vl::onCanceled(
        vl::then(run->flow->run(), gui, [run](QFuture<ResultList> finished) { run->answer(outcomeOf(finished)); }), gui,
        [run] { run->answer(canceledOutcome()); });
}

// The checks go from the flow name to the user and then to the right; each failed check answers
// the promise and returns, so nothing has run when a refusal is sent.
void FlowDispatcher::runRemoteDispatch(const QString& flowName, const QJsonObject& args,
                                       const FlowResultPromise& promise)
{
    VL_LOG_DEBUG("[FLOW][REMOTE][RUN] name=", flowName, " status=run args=", FlowArgsMask::masked(flowName, args));
    if (!RemoteFlowAllowList::isAllowed(flowName)) {
        VL_LOG_WARNING("[FLOW][REMOTE][RUN] name=", flowName, " status=error reason=not-allowed");
        refuse(promise, QCoreApplication::translate("AppCore", "Действие недоступно с другого устройства"),
               QCoreApplication::translate("AppCore", "Действие «%1» выполняется только на этом терминале")
                   .arg(flowName));
        return;
    }

    // The flow acts for the user the asking device signed in, never for the
    // user signed in here, and only within that user's rights.
    QJsonObject flowArgs = args;
    // take() gets a modifiable copy, and from here on this copy, not the received arguments, is
    // used for the rights check and the flow.
    const int userId = RemoteFlowUser::take(flowArgs);
    // An id of 0 or below, or a missing environment, gives a default User and ends in the same
    // refusal as an unknown, inactive or deleted one.
    const User user = (userId > 0 && m_env) ? m_env->userModel.getById(userId) : User();
    if (!user.isValid() || !user.is_active || user.deleted_at != 0) {
        VL_LOG_WARNING("[FLOW][REMOTE][RUN] name=", flowName, " status=error reason=unknown-user user_id=", userId);
        refuse(promise, QCoreApplication::translate("AppCore", "Пользователь устройства не найден"),
               QCoreApplication::translate("AppCore", "Войдите на устройстве заново"));
        return;
    }
    // The arguments take part in choosing the operation, so one flow name may need different
    // rights. An empty operation means that no right is asked for, and UserRights is not
    // consulted.
    const QString operation = RemoteFlowAllowList::operationFor(flowName, flowArgs);
    const UserRights::Decision decision =
        operation.isEmpty() ? UserRights::Granted : UserRights::decide(user, operation);
    if (decision != UserRights::Granted) {
        VL_LOG_WARNING("[FLOW][REMOTE][RUN] name=", flowName, " status=error reason=no-right operation=", operation,
                       " user_id=", userId);
        refuseRight(promise, decision, flowName);
        return;
    }
    dispatchInto(flowName, flowArgs, promise, user);
}

// Picks the texts for a decision other than Granted, which the caller has already ruled out; a
// decision without its own case gets the plain "no right" answer.
void FlowDispatcher::refuseRight(const FlowResultPromise& promise, UserRights::Decision decision,
                                 const QString& flowName)
{
    switch (decision) {
    case UserRights::NeedsConfirmation:
        // Another user's PIN can only be asked for on the device itself.
        refuse(promise, UserAccessService::refusedText(),
               QCoreApplication::translate("AppCore", "Действие «%1» требует подтверждения другим пользователем")
                   .arg(flowName));
        break;
    case UserRights::Undefined:
        refuse(promise, UserAccessService::undefinedText(),
               QCoreApplication::translate("AppCore", "Права пользователя на действие «%1» не заданы").arg(flowName));
        break;
    default:
        refuse(promise, UserAccessService::refusedText(),
               QCoreApplication::translate("AppCore", "У пользователя нет права на действие «%1»").arg(flowName));
        break;
    }
}

// The exception has to be stored before finish(), since a finished promise accepts no more
// outcomes. A null promise is ignored.
void FlowDispatcher::refuse(const FlowResultPromise& promise, const QString& message, const QString& description)
{
    if (!promise)
        return;
    promise->setException(RefusalException(message, description));
    promise->finish();
}

void FlowDispatcher::addReceiptItem(const FlowResultPromise& promise, const QJsonObject& data)
{
    // dispatchInto() does not start the promise it is given, so that is done here.
    if (promise)
        promise->start();
    dispatchInto(QStringLiteral("create_receipt_item"), data, promise);
}

void FlowDispatcher::dispatchInto(const QString& name, const QJsonObject& args, const FlowResultPromise& promise,
                                  const User& actingUser)
{
    // Without a promise nobody could receive the outcome, so the flow is not even created.
    if (!promise)
        return;
    vl::onCanceled(vl::then(dispatch(name, args, actingUser),
                       [promise](QFuture<FlowResult> finished) {
                           // Reading the future rethrows a failed flow's exception, including the
                           // TextException that settle() made from a failure list. An AppException
                           // is passed on, anything else is replaced by a default AppException,
                           // and a future without a result cancels the promise.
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
                       }),
        [promise] {
            // A cancelled flow skips the continuation above, so the promise has to be cancelled
            // and finished here as well.
            promise->future().cancel();
            promise->finish();
        });
}
