/*
 * Sends a flow to another device and matches the reply to its caller by request id. Each sent
 * request waits in m_pending with its answer callback and a timer, and whichever comes first, the
 * result or the time-out, removes the entry and answers. A request that cannot be sent is answered
 * at once as unavailable.
 */
#include "appcore/remotedispatcher.h"

#include "appcore/flowargsmask.h"
#include "services/syncdb/ilocalsyncdbservice.h"
#include "utils/logmessage.h"

#include <QCoreApplication>
#include <QJsonValue>
#include <QTimer>

namespace {

// A missing or non-string value reads as empty, so an error_message that is not text counts as
// success in onFlowResult().
QString textOf(const QJsonObject& obj, const QString& key)
{
    const QJsonValue value = obj.value(key);
    return value.isString() ? value.toString() : QString();
}

} // namespace

RemoteDispatcher::RemoteDispatcher(ILocalSyncDbService* link, QObject* parent) : QObject(parent), m_link(link)
{
    if (link)
        connect(link, &ILocalSyncDbService::flowResult, this, &RemoteDispatcher::onFlowResult);
}

RemoteDispatcher::~RemoteDispatcher() = default;

QString RemoteDispatcher::unavailableMessage()
{
    return QCoreApplication::translate("AppCore", "Сервер не доступен");
}

QString RemoteDispatcher::unavailableDescription()
{
    return QCoreApplication::translate("AppCore", "Попробуйте в другой раз");
}

void RemoteDispatcher::answerUnavailable(const Answer& answer)
{
    if (answer)
        answer(unavailableMessage(), unavailableDescription());
}

void RemoteDispatcher::remoteDispatch(const QString& name, const QJsonObject& args, Answer answer)
{
    if (!m_link || !m_link->isConnect()) {
        VL_LOG_WARNING("[FLOW][REMOTE] name=", name, " status=error msg=disconnected");
        answerUnavailable(answer);
        return;
    }
    VL_LOG_DEBUG("[FLOW][REMOTE] name=", name, " status=run args=", FlowArgsMask::masked(name, args));
    const QString requestId = m_link->sendRunFlow(name, args);
    if (requestId.isEmpty()) {
        // Demo mode without a client: the link reports up but nothing can be sent.
        VL_LOG_WARNING("[FLOW][REMOTE] name=", name, " status=error msg=disconnected");
        answerUnavailable(answer);
        return;
    }
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    // The id is captured by value, because the timer fires long after this method has returned.
    connect(timer, &QTimer::timeout, this, [this, requestId] { onTimeout(requestId); });
    m_pending.insert(requestId, Pending{name, std::move(answer), timer});
    timer->start(m_timeoutMs);
}

void RemoteDispatcher::onFlowResult(const QJsonObject& obj)
{
    const QString requestId = textOf(obj, QStringLiteral("request_id"));
    const auto it = m_pending.find(requestId);
    // A reply that comes after its time-out also lands here, as its entry is already gone.
    if (requestId.isEmpty() || it == m_pending.end()) {
        VL_LOG_WARNING("[FLOW][REMOTE] status=error msg=unknown-request request_id=", requestId);
        return;
    }
    // The entry is copied out and erased before the answer is called, so the callback may start
    // another remote flow without disturbing this one.
    Pending pending = it.value();
    m_pending.erase(it);
    pending.timer->stop();
    pending.timer->deleteLater();
    const QString message = textOf(obj, QStringLiteral("error_message"));
    const QString description = textOf(obj, QStringLiteral("error_description"));
    // The message alone decides: a reply with only a description is logged as a success.
    if (message.isEmpty())
        VL_LOG_DEBUG("[FLOW_RESULT][REMOTE] name=", pending.name, " status=ok");
    else
        VL_LOG_WARNING("[FLOW_RESULT][REMOTE] name=", pending.name, " status=error msg=", message, " desc=", description);
    if (pending.answer)
        pending.answer(message, description);
}

void RemoteDispatcher::onTimeout(const QString& requestId)
{
    const auto it = m_pending.find(requestId);
    if (it == m_pending.end())
        return;
    Pending pending = it.value();
    m_pending.erase(it);
    // This runs inside the timer's own signal, so the timer is deleted later, from the event loop,
    // and not directly.
    pending.timer->deleteLater();
    VL_LOG_WARNING("[FLOW][REMOTE] name=", pending.name, " status=error msg=timeout request_id=", requestId);
    answerUnavailable(pending.answer);
}
