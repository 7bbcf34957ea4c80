/*
 * Runs flow bodies on the global thread pool under the acting user, and turns an AppException into
 * a logged failure result so that callers get a list instead of an exception. It also holds what
 * the bodies share: the rule check that throws on refusal, a replaceable clock, uuids, and readers
 * that replace parameters of the wrong JSON type with a fallback.
 */
#include "flows/flowframe.h"

#include "appcore/appenv.h"
#include "exceptions/textexception.h"
#include "flows/flowtexts.h"
#include "repos/logicservice.h"
#include "utils/actinguserscope.h"
#include "utils/jsonnumbers.h"

#include <QDateTime>
#include <QMetaProperty>
#include <QThreadPool>
#include <QUuid>
#include <QtConcurrent>


FlowFrame::FlowFrame(AppEnv* env, const AppServices& services, const QJsonObject& params, const QString& name,
                     const FlowLogSite& log)
    : IFlow(env, services, params, name), m_log(log)
{
}

QFuture<QList<QJSValue>> FlowFrame::runInTransaction(TransactionBody body)
{
    return QtConcurrent::run(QThreadPool::globalInstance(), [this, body = std::move(body)]() -> QList<QJSValue> {
        // Opened on the pool thread, where the body runs, and outside the try block, so it still
        // holds while a failure is logged.
        const ActingUserScope acting(actingUserId());
        try {
            // Lives inside the try block: when the body throws, the transaction is destroyed, and
            // with it rolled back, before the handler logs the failure.
            FlowTransaction tx(env);
            QList<QJSValue> result = body(tx);
            // Inside the try block too, so an AppException from the commit itself is reported like
            // one from the body.
            tx.commit();
            return result;
        } catch (const AppException& error) {
            return failure(error);
        }
    });
}

QFuture<QList<QJSValue>> FlowFrame::runOnPool(PlainBody body)
{
    // Differs from runInTransaction() in that nothing is committed or rolled back here; work the
    // body committed before it threw stays in the store.
    return QtConcurrent::run(QThreadPool::globalInstance(), [this, body = std::move(body)]() -> QList<QJSValue> {
        const ActingUserScope acting(actingUserId());
        try {
            return body();
        } catch (const AppException& error) {
            return failure(error);
        }
    });
}

// Takes the level as an argument, so a body that handles an error itself can log it at another
// level than the flow's own.
void FlowFrame::logFailure(const AppException& error, int level) const
{
    logMessage(vl::logText(m_log.literal, error.message(), " desc=", error.description()), m_log.file, "operator()",
               m_log.line, level);
}

QList<QJSValue> FlowFrame::failure(const AppException& error) const
{
    logFailure(error, m_log.level);
    if (m_log.messageOnly)
        return {QJSValue(error.message())};
    return {QJSValue(error.message()), QJSValue(error.description())};
}

void FlowFrame::requireRule(int action, const QVariant& argument, const char* title) const
{
    // Without the service no rule can be judged, so the action is refused with the logic error
    // text rather than let through.
    if (!businessAccessService)
        throw TextException(FlowTexts::tr(title), FlowTexts::tr(FlowTexts::LogicError));
    const BusinessAccessResult verdict = businessAccessService->check(action, argument);
    if (!verdict.allowed)
        throw TextException(FlowTexts::tr(title), verdict.message);
}

QString FlowFrame::orderUuidOfItem(const ReceiptItem& item) const
{
    // An item without a receipt is answered without a query.
    if (item.receipt_uuid.isEmpty())
        return QString();
    return logicService->receipt(item.receipt_uuid).receipt().result().order_uuid;
}

int FlowFrame::currentUserId() const
{
    return currentUser().id;
}

namespace {

// A function-local static is built on first use, so setClock() works however early it is called.
// Only that construction is guarded against other threads; replacing the clock later is not.
std::function<qint64()>& flowClock()
{
    static std::function<qint64()> clock;
    return clock;
}

} // namespace

void FlowFrame::setClock(std::function<qint64()> nowSecs)
{
    flowClock() = std::move(nowSecs);
}

qint64 FlowFrame::now()
{
    const std::function<qint64()>& clock = flowClock();
    return clock ? clock() : QDateTime::currentSecsSinceEpoch();
}

QString FlowFrame::newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QStringList FlowFrame::texts(const QJsonArray& array)
{
    QStringList result;
    result.reserve(array.size());
    // An element of the wrong type becomes an empty text instead of being dropped, so positions
    // match the array: ["a", 5, "b"] gives "a", "", "b".
    for (const QJsonValue& value : array)
        result << (value.isString() ? value.toString() : QString());
    return result;
}

int FlowFrame::intParam(const QJsonValue& value, int fallback)
{
    // 12 gives 12, while 12.5, 3000000000 and the text "12" give the fallback.
    return JsonNumbers::int32Of(value, fallback);
}

qint64 FlowFrame::int64Param(const QJsonValue& value, qint64 fallback)
{
    return JsonNumbers::int64Of(value, fallback);
}

QString FlowFrame::textParam(const QJsonValue& value)
{
    return value.isString() ? value.toString() : QString();
}

double FlowFrame::doubleParam(const QJsonValue& value, double fallback)
{
    // isDouble() is true for whole JSON numbers as well, so 5 gives 5.0; the text "5" gives the
    // fallback.
    return value.isDouble() ? value.toDouble() : fallback;
}
