#pragma once

#include "flows/flowframe.h"
#include "flows/receiptitem/kitchenticketprinter.h"

#include <QMutex>

// "change_receipt_item_in_work": sends the new items of an order to the
// kitchen. For each department a ticket of the department's items that are
// not yet in work is printed; once it printed, the items are marked in work
// (one transaction per department, each item with its outbox row). Items
// removed with a write-off reason after they were sent get tickets of their
// own in a second pass. Without a printer for a department, a point that
// runs the kitchen screens still marks the items (the screens show them);
// otherwise they stay out of work and the result names them: a send that
// left items behind is never reported as a success.
//
// Params: "uuid" (the order; the terminal's current order when the key is
// missing). Result: [] when every item went out; one (message, description)
// pair per department that failed or had no printer ("Не отправлено в цех
// «Бар»: нет принтера", "Не отправлены: Мохито, Лимонад"); ("Нет принтеров
// для печати", "Проверьте настройки принтеров") when no department could go
// out at all.
class ReceiptItemInWorkFlow : public FlowFrame
{
public:
    ReceiptItemInWorkFlow(AppEnv* env, const AppServices& services, const QJsonObject& params);

    QFuture<QList<QJSValue>> run() override;

private:
    struct DepartmentRef
    {
        int id = 0;
        QString name;
    };
    struct PendingItem
    {
        ReceiptItem item;
        int departmentId = 0;
        QString menuName;
    };
    struct Started
    {
        QFuture<void> sent;
        QStringList itemUuids;
    };

    QList<PendingItem> itemsForWork() const;
    // Marks the items in work in one transaction of their own.
    void markInWork(const QStringList& itemUuids);
    void appendError(const AppException& error);
    // The pair of a department whose items no printer took.
    void appendUnsent(const DepartmentRef& department, const QStringList& names);

    QString orderUuid;
    QMutex m_errorsMutex;
    QList<QJSValue> m_errors;
};
