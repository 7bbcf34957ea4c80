#pragma once

#include "entities/receiptitem.h"
#include "exceptions/appexception.h"
#include "services/businessaccessservice.h"
#include "flows/flowtransaction.h"
#include "flows/iflow.h"
#include "utils/logmessage.h"

#include <QFuture>
#include <QJSValue>
#include <QJsonArray>
#include <QList>
#include <QMetaProperty>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// Where and how a flow logs its failure: the line's literal (the flow's tag,
// for example "[FLOW][CREATEORDER] status=error msg="), the flow's source
// file and line, the level, and whether the failure result holds the message
// alone.
struct FlowLogSite
{
    const char* literal;
    const char* file;
    int line;
    int level = 2;
    bool messageOnly = false;
};

// The log site of the flow whose source file uses it.
#define VL_FLOW_LOG(literal, ...) (FlowLogSite{(literal), ::vl::fileName(__FILE__), __LINE__, __VA_ARGS__})

// The body frame every order and receipt-item flow runs in.
//
// run() of a flow hands its body to runInTransaction(): the body runs on a
// thread of the global pool inside one FlowTransaction (BEGIN IMMEDIATE on
// that thread's own connection). It loads, checks (requireRule, TextException
// refusals), changes copies of records with their changed fields marked, and
// writes them with tx.save(), each with its outbox row, naming the tables to
// announce with tx.signalTables(). When the body returns, the frame commits
// (unless the body already did, or rolled back) and the commit announces the
// outbox rows and queues AppEnv::tablesChanged. The list the body returns is
// the result: empty (or [false]) on success.
//
// Failure: an AppException leaving the body rolls everything back, is logged
// once as the flow's literal, the quoted message, " desc=" and the quoted
// description (function "operator()", the flow's file and line, its level),
// and becomes the result [message, description] ([message] for flows that
// report the message alone). No table is signalled then. Any other exception
// rolls back too and fails the future.
//
// The flow object must stay alive until the returned future has finished
// (its owner keeps it so).
class FlowFrame : public IFlow
{
public:
    // The clock of now() in Unix seconds (the system's when empty). Set before
    // any flow runs: the flows of the whole process read it.
    static void setClock(std::function<qint64()> nowSecs);

protected:
    FlowFrame(AppEnv* env, const AppServices& services, const QJsonObject& params, const QString& name,
              const FlowLogSite& log);

    using TransactionBody = std::function<QList<QJSValue>(FlowTransaction&)>;
    using PlainBody = std::function<QList<QJSValue>()>;

    // The transactional frame above.
    QFuture<QList<QJSValue>> runInTransaction(TransactionBody body);
    // The same frame for a body that opens its own transactions (one per
    // unit of work) or none.
    QFuture<QList<QJSValue>> runOnPool(PlainBody body);

    // Logs the failure as this flow does and returns its failure result.
    QList<QJSValue> failure(const AppException& error) const;
    void logFailure(const AppException& error, int level) const;

    // Asks the business access service (the one checker of the rules, judged
    // on the stored rows, on this thread inside the body's transaction) and
    // throws TextException(title, the rule's message) when the rule refuses.
    // `action` is a BusinessAccessService::Action.
    void requireRule(int action, const QVariant& argument, const char* title) const;
    // The uuid of the order a receipt item belongs to (through its receipt);
    // empty when unknown. The flows that change items ask the edit rule for
    // that order, so that the order checked is the order changed.
    QString orderUuidOfItem(const ReceiptItem& item) const;

    // The id of the user the flow acts for (see IFlow::currentUser).
    int currentUserId() const;
    static qint64 now();
    static QString newUuid();
    // The elements of a JSON array as texts; an element that is not a text gives "".
    static QStringList texts(const QJsonArray& array);
    // Reads a parameter: a JSON number with a whole value in the 32-bit range, else `fallback`.
    static int intParam(const QJsonValue& value, int fallback = 0);
    // Reads a parameter: a JSON number with a whole value in the 64-bit range, else `fallback`.
    static qint64 int64Param(const QJsonValue& value, qint64 fallback = 0);
    // Reads a parameter: a JSON number, else `fallback`.
    static double doubleParam(const QJsonValue& value, double fallback = 0.0);
    // Reads a parameter: a JSON text, else the empty text.
    static QString textParam(const QJsonValue& value);

    // Marks every property of a record in its change mask.
    template <class T>
    static void markAll(T& record)
    {
        const QMetaObject& meta = T::staticMetaObject;
        for (int i = 0; i < meta.propertyCount(); ++i)
            record.markChanged(meta.property(i).name());
    }

    const FlowLogSite m_log;
};
