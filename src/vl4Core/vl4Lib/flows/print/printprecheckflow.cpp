/*
 * Prints an order's pre-check and then records on the order that this was done. run() picks the
 * order, prepares the document and chains its printing; after a successful print markPrinted
 * writes the mark on a pool thread, and a failure earlier in the chain skips it. The document and
 * the order row are tied together by the order's uuid alone.
 */
#include "flows/print/printprecheckflow.h"

#include "api/asyncsqlquery.h"
#include "appcore/appenv.h"
#include "devices/shared/continuation.h"
#include "entities/order.h"
#include "flows/flowtransaction.h"
#include "flows/print/printflowresult.h"
#include "repos/writetransaction.h"
#include "services/printing/predcheckdocument.h"
#include "services/printing/printservice.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlQuery>
#include <QtConcurrent>

VL_REGISTER_FLOW(PrintPrecheckFlow, "print_precheck")

PrintPrecheckFlow::PrintPrecheckFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : IFlow(env, services, params, QStringLiteral("print_precheck_flow"))
{
}

QFuture<QList<QJSValue>> PrintPrecheckFlow::run()
{
    const QJsonValue given = params.value(QStringLiteral("uuid"));
    // A text argument wins even when it is empty, so "" is refused below and does not fall back to
    // the current order. A missing or non-text argument does fall back.
    const QString orderUuid = given.isString() ? given.toString() : (env ? env->currentOrder.value().uuid : QString());
    if (orderUuid.isEmpty())
        return QtFuture::makeReadyFuture(
            QList<QJSValue>{QJSValue(QCoreApplication::translate("QObject", "Не удалось напечатать предчек")),
                            QJSValue(QCoreApplication::translate("QObject", "Заказ не найден"))});
    // Shared ownership, because run() returns before the document is ready; the copy captured by
    // the continuation keeps it alive until then.
    const auto doc = QSharedPointer<Printing::PredCheckDocument>::create(orderUuid, env);
    QFuture<void> chain =
        vl::unwrap(vl::then(vl::unwrap(vl::then(doc->init(), [this, doc] { return printService->print(doc); })),
            [this, orderUuid] { return QtConcurrent::run([this, orderUuid] { markPrinted(orderUuid); }); }));
    return PrintFlowResult::finish(chain, "[FLOW][PRINTPRECHECK] status=error msg=", 3, ::vl::fileName(__FILE__));
}

void PrintPrecheckFlow::markPrinted(const QString& orderUuid)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    WriteTransaction transaction;
    AsyncSQLQuery::execHere(QStringLiteral("UPDATE `order` SET is_printed_predcheck = 1, updated_at = ? WHERE uuid = ?"),
                            {now, orderUuid});
    // The row is read back inside the same transaction, after the update, so the outbox row is
    // built from what the store holds now and not from an older copy.
    QSqlQuery query = AsyncSQLQuery::execHere(QStringLiteral("SELECT * FROM `order` WHERE uuid = ?"), {orderUuid});
    Order order;
    const bool found = query.next();
    if (found)
        order.fromQuery(query);
    // Ends the SELECT before the commit, since the query object itself lives until the method
    // returns.
    query.finish();
    QList<Sync> rows;
    if (found) {
        order.markChanged("is_printed_predcheck");
        rows = env->syncModel.insertInTransaction(transaction.database(), order);
    }
    // The rows are announced after the commit, so an exception from the commit leaves them
    // unannounced. For an order that is not found the list is empty.
    env->syncModel.committing(rows);
    transaction.commit();
    env->syncModel.announce(rows);
    FlowTransaction::queueTablesChanged(env, {Order::staticTableName});
    // The terminal shows this order: it sees the mark; another order stays shown.
    if (found && env->currentOrder.value().uuid == orderUuid) {
        // The two written fields are set on a copy of the shown order; its other fields stay as
        // the terminal holds them, even if the stored row differs.
        Order current = env->currentOrder.value();
        current.is_printed_predcheck = true;
        current.updated_at = order.updated_at;
        env->currentOrder.setValue(current);
    }
}
