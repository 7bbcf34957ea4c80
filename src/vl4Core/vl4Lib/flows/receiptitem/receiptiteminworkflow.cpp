/*
 * Collects the order's items that are not in work, groups them into tickets by department and by
 * live or removed state, and starts every ticket before waiting for the first. Each ticket is then
 * awaited in turn, and its items are marked in work only after it succeeded. Failures are gathered
 * as message and description pairs, so one department's trouble does not stop the others.
 */
#include "flows/receiptitem/receiptiteminworkflow.h"

#include "api/asyncsqlquery.h"
#include "appcore/appenv.h"
#include "exceptions/textexception.h"
#include "flows/flowtexts.h"
#include "repos/logicservice.h"
#include "repos/readerquery.h"
#include "services/printing/printservice.h"

#include <QMutexLocker>
#include <QSqlQuery>
#include <QThreadPool>

VL_REGISTER_FLOW(ReceiptItemInWorkFlow, "change_receipt_item_in_work")

namespace {

// Gives the pool thread that waits back to the pool for the time of the wait.
class PoolSlotLender
{
public:
    // Lowers the pool's count of active threads, so a queued task can start even when the pool is
    // full. The destructor takes the slot back, also when the wait throws.
    PoolSlotLender() { QThreadPool::globalInstance()->releaseThread(); }
    ~PoolSlotLender() { QThreadPool::globalInstance()->reserveThread(); }
    // A copy would reserve the slot a second time on destruction and upset the pool's count.
    PoolSlotLender(const PoolSlotLender&) = delete;
    PoolSlotLender& operator=(const PoolSlotLender&) = delete;
};

} // namespace

// The fallback depends on the key being absent: a "uuid" that is present but empty stays empty and
// does not select the current order.
ReceiptItemInWorkFlow::ReceiptItemInWorkFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : FlowFrame(env, services, params, QStringLiteral("receipt_item_inwork_flow"),
                VL_FLOW_LOG("[FLOW][RECEIPTITEMINWORK] status=error msg=", 3)),
      orderUuid(params.contains(QStringLiteral("uuid")) ? params.value(QStringLiteral("uuid")).toString()
                                                         : (env ? env->currentOrder.value().uuid : QString()))
{
}

// Removed rows are returned too, since `deleted_at` is not filtered here; `run` sorts them out.
// Items whose menu position has no department are left out. The rowid settles the order of items
// created at the same time, and the aliases keep the menu columns apart from those of `ri.*`.
QList<ReceiptItemInWorkFlow::PendingItem> ReceiptItemInWorkFlow::itemsForWork() const
{
    QSqlQuery query = AsyncSQLQuery::execHere(QStringLiteral("SELECT ri.*, m.department_id AS menu_department_id,"
                                                             " m.name AS menu_name"
                                                             " FROM receipt_item ri"
                                                             " JOIN receipt r ON r.uuid = ri.receipt_uuid"
                                                             " JOIN menu m ON m.id = ri.menu_id"
                                                             " WHERE r.order_uuid = ? AND ri.in_work = 0"
                                                             " AND m.department_id IS NOT NULL"
                                                             " ORDER BY ri.created_at, ri.rowid"),
                                              {ReaderQuery::text(orderUuid)});
    QList<PendingItem> items;
    while (query.next()) {
        PendingItem pending;
        pending.item.fromQuery(query);
        pending.departmentId = query.value(QStringLiteral("menu_department_id")).toInt();
        pending.menuName = query.value(QStringLiteral("menu_name")).toString();
        items << pending;
    }
    query.finish();
    return items;
}

// Pairs are appended flat, so two failures give a list of four values. The lock covers only the
// shared list, not the logging.
void ReceiptItemInWorkFlow::appendError(const AppException& error)
{
    logFailure(error, m_log.level);
    QMutexLocker lock(&m_errorsMutex);
    m_errors << QJSValue(error.message()) << QJSValue(error.description());
}

void ReceiptItemInWorkFlow::appendUnsent(const DepartmentRef& department, const QStringList& names)
{
    appendError(TextException(FlowTexts::tr(FlowTexts::DepartmentNotSent).arg(department.name),
                              FlowTexts::tr(FlowTexts::ItemsNotSent).arg(names.join(QStringLiteral(", ")))));
}

// Reads the rows again inside the transaction, because they may have changed while the ticket was
// printing. Committing per ticket keeps earlier tickets marked even if a later one fails.
void ReceiptItemInWorkFlow::markInWork(const QStringList& itemUuids)
{
    FlowTransaction tx(env);
    const qint64 time = now();
    QList<ReceiptItem> items = logicService->receiptItem(QString()).listByUuids(itemUuids).result();
    for (ReceiptItem& item : items) {
        item.in_work = true;
        item.updated_at = time;
        item.markChanged("in_work");
    }
    tx.save(items);
    tx.signalTables({ReceiptItem::staticTableName});
    tx.commit();
}

QFuture<QList<QJSValue>> ReceiptItemInWorkFlow::run()
{
    return runOnPool([this]() -> QList<QJSValue> {
        if (!logicService->order(orderUuid).haveItemsForWork().result())
            return {};

        QList<DepartmentRef> departments;
        for (const ::Department& department : logicService->department(0).departments().result())
            departments << DepartmentRef{department.id, department.name};
        const QList<PendingItem> pending = itemsForWork();

        // Null when the print service does not offer kitchen tickets; the screens or the unsent
        // list then take over.
        auto* printer = dynamic_cast<IKitchenTicketPrinter*>(printService);
        const bool screens = env->pointConfig.value().is_module_screens;

        QList<Started> started;
        // Departments no printer took, with their items' names: reported
        // once the others went out.
        QList<QPair<DepartmentRef, QStringList>> unsent;
        // Live items go first, removals second. A department with two new items and one
        // written-off item gets two tickets, each awaited and marked separately.
        for (const bool deleted : {false, true}) {
            for (const DepartmentRef& department : departments) {
                KitchenTicket ticket{orderUuid, department.id, department.name, deleted, {}};
                QStringList uuids;
                QStringList names;
                for (const PendingItem& entry : pending) {
                    if (entry.departmentId != department.id)
                        continue;
                    const bool isDeleted = entry.item.deleted_at != 0;
                    if (isDeleted != deleted)
                        continue;
                    // An item removed without a write-off reason gets no ticket and is not marked,
                    // so it stays out of work.
                    if (deleted && entry.item.warehouse_writeoff_reason_uuid.isEmpty())
                        continue;
                    ticket.items << entry.item;
                    uuids << entry.item.uuid;
                    names << entry.menuName;
                }
                if (ticket.items.isEmpty())
                    continue;
                // A printer takes precedence over the screens. The ready future lets a ticket
                // shown on screens pass through the same wait and marking as a printed one.
                if (printer && printer->canPrintKitchenTicket(ticket))
                    started << Started{printer->printKitchenTicket(ticket), uuids};
                else if (screens)
                    started << Started{QtFuture::makeReadyFuture(), uuids};
                else
                    unsent << qMakePair(department, names);
            }
        }

        // Thrown before the unsent departments are reported, so the caller gets this single pair
        // instead of one per department.
        if (started.isEmpty())
            throw TextException(FlowTexts::tr(FlowTexts::NoPrinters), FlowTexts::tr(FlowTexts::CheckPrinters));

        for (const auto& [department, names] : std::as_const(unsent))
            appendUnsent(department, names);
        for (Started& department : started) {
            try {
                if (!department.sent.isFinished()) {
                    // Let the pool run the printing while this thread waits.
                    PoolSlotLender lend;
                    department.sent.waitForFinished();
                }
                department.sent.waitForFinished(); // rethrows a failed print
                // Reached only when the wait did not throw. After a failed print the items keep
                // `in_work` at 0, and the next send picks them up again.
                markInWork(department.itemUuids);
            } catch (const AppException& error) {
                appendError(error);
            }
        }
        QMutexLocker lock(&m_errorsMutex);
        return m_errors;
    });
}
