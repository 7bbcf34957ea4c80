/*
 * Turns the signed-in user's access text into one answer per check. Both forms of can() look up
 * the operation's position first, deal with unknown operations and empty access texts themselves,
 * and pass the rest to startRequest(), which stores the check in m_request and grants it, denies
 * it or leaves it open. An open check is settled later by pinCodeAccess(), reject(), a newer check
 * or the destructor.
 */
#include "services/useraccess/useraccessservice.h"

#include "appcore/appenv.h"
#include "entities/user.h"
#include "exceptions/textexception.h"
#include "models/usermodel.h"
#include "services/useraccess/userrights.h"
#include "utils/logmessage.h"

#include <QCoreApplication>
#include <QMutexLocker>

#include <optional>

namespace {

constexpr const char* AccessLogFile = "useraccessservice";

// A future already failed with an empty TextException.
QFuture<void> undecidedFuture()
{
    QPromise<void> promise;
    promise.start();
    // The exception has to be set before finish(), since a finished future takes no further
    // changes.
    promise.setException(TextException(QString(), QString()));
    promise.finish();
    return promise.future();
}

} // namespace

// One check: its operation and position, and the caller to answer (a
// callback, or a promise) exactly once.
class UserAccessService::AccessRequest
{
public:
    AccessRequest(const QString& action, const QJSValue& callback, int position)
        : action(action), callback(callback), position(position)
    {
    }
    // A request dropped without an answer counts as refused: cancel() answers the caller here and
    // does nothing when an answer was already given.
    ~AccessRequest() { cancel(); }

    // Has to be called before the request is decided: grant(), deny() and cancel() finish only a
    // promise that exists by then, so a later one would stay unfinished.
    QFuture<void> makeFuture()
    {
        promise.emplace();
        promise->start();
        return promise->future();
    }

    void grant()
    {
        if (!settle())
            return;
        if (promise)
            promise->finish();
        answer(QJSValue(false));
    }

    void deny()
    {
        if (!settle())
            return;
        if (promise) {
            promise->setException(TextException(UserAccessService::refusedText(), QString()));
            promise->finish();
        }
        answer(QJSValue(UserAccessService::refusedText()));
    }

    void cancel()
    {
        if (!settle())
            return;
        if (promise) {
            // A cancelled future carries no TextException, unlike one failed by deny(), so a
            // waiting caller can tell a dropped check from a refused one.
            promise->future().cancel();
            promise->finish();
        }
        answer(QJSValue(UserAccessService::refusedText()));
    }

    const QString action;
    QJSValue callback;
    const int position;

private:
    bool settle()
    {
        // The first of grant(), deny() and cancel() wins; the others return early, so the promise
        // is not finished twice.
        if (finished)
            return false;
        finished = true;
        return true;
    }

    void answer(const QJSValue& value)
    {
        // The callback is taken into a local first, because the code it runs may start a new check
        // that destroys this request. Nothing after the call touches a member.
        QJSValue target = callback;
        callback = QJSValue();
        if (target.isCallable())
            target.call({value});
    }

    std::optional<QPromise<void>> promise;
    bool finished = false;
};

UserAccessService::UserAccessService(AppEnv* env, QObject* parent)
    : IService(parent), m_env(env), m_users(env ? &env->userModel : nullptr)
{
}

UserAccessService::~UserAccessService()
{
    QMutexLocker lock(&m_mutex);
    m_request.reset();
}

void UserAccessService::run() {}

void UserAccessService::stop() {}

QString UserAccessService::refusedText()
{
    return QCoreApplication::translate("UserAccessService", "Доступ запрещен");
}

QString UserAccessService::undefinedText()
{
    return QCoreApplication::translate("UserAccessService", "Доступ не определен");
}

void UserAccessService::startRequest(std::unique_ptr<AccessRequest> request, const QString& access)
{
    // The request waiting for a PIN is answered (refused) before it goes.
    std::unique_ptr<AccessRequest> previous = std::move(m_request);
    // m_request is already empty here, so a callback that calls in again while it is being refused
    // does not find the request under destruction.
    previous.reset();
    m_request = std::move(request);
    // With the access text "aai", position 1 is granted at once, position 2 waits for a PIN, and
    // position 6 lies past the end and is denied.
    switch (UserRights::decideAt(access, m_request->position)) {
    case UserRights::Granted:
        m_request->grant();
        break;
    case UserRights::NeedsConfirmation:
        // The request is stored before the signal goes out, so a directly connected slot can
        // already call pinCodeAccess() or reject() for it.
        emit requestAccess();
        break;
    case UserRights::Refused:
    case UserRights::Undefined:
        m_request->deny();
        break;
    }
}

void UserAccessService::can(const QString& action, QJSValue callback)
{
    QMutexLocker lock(&m_mutex);
    const QString access = m_env ? m_env->currentUser.value().access : QString();
    const int at = UserRights::position(action);
    if (at < 0) {
        if (callback.isCallable())
            callback.call({QJSValue(true)});
        VL_LOG_AS(AccessLogFile, 3, "[USERACCESS] op=check status=unknown action=", action);
        return;
    }
    if (access.isEmpty()) {
        VL_LOG_AS(AccessLogFile, 3, "[USERACCESS] op=check status=unknown access=", action);
        if (callback.isCallable())
            callback.call({QJSValue(undefinedText())});
        return;
    }
    startRequest(std::make_unique<AccessRequest>(action, callback, at), access);
}

QFuture<void> UserAccessService::can(const QString& action)
{
    QMutexLocker lock(&m_mutex);
    const QString access = m_env ? m_env->currentUser.value().access : QString();
    const int at = UserRights::position(action);
    if (at < 0) {
        VL_LOG_AS(AccessLogFile, 3, "[USERACCESS] op=check status=unknown action=", action);
        // An unknown operation and an empty access text end in the same failure here; only the log
        // entry tells them apart.
        return undecidedFuture();
    }
    if (access.isEmpty()) {
        VL_LOG_AS(AccessLogFile, 3, "[USERACCESS] op=check status=unknown access=", action);
        return undecidedFuture();
    }
    auto request = std::make_unique<AccessRequest>(action, QJSValue(), at);
    // The future is taken before the handover, since startRequest() becomes the owner and may
    // settle the request at once.
    QFuture<void> result = request->makeFuture();
    startRequest(std::move(request), access);
    return result;
}

bool UserAccessService::pinCodeAccess(const QString& pin)
{
    QMutexLocker lock(&m_mutex);
    if (!m_request)
        return false;
    const User user = m_users ? m_users->getByPin(pin) : User();
    if (user.isValid()) {
        VL_LOG_AS(AccessLogFile, 0, "[USERACCESS] op=impersonate user=", user.firstname, " ", user.lastname);
        // The confirming user needs "a" at the same position; "i" is not enough, as that right
        // would itself need confirmation.
        if (UserRights::decideAt(user.access, m_request->position) == UserRights::Granted) {
            VL_LOG_AS(AccessLogFile, 0, "[USERACCESS] op=impersonate result=grant action=", m_request->action);
            m_request->grant();
            return true;
        }
    }
    VL_LOG_AS(AccessLogFile, 2, "[USERACCESS] op=impersonate result=deny action=", m_request->action);
    // A PIN that does not grant leaves the check as it is, so another PIN can be tried.
    return false;
}

void UserAccessService::reject()
{
    QMutexLocker lock(&m_mutex);
    if (m_request)
        m_request->cancel();
}
