#pragma once

#include "entities/order.h"
#include "services/printing/printreceiptitem.h"

#include <QFuture>
#include <QList>
#include <QString>

namespace Printing {

// An order as the printed documents show it: the order's row with its
// table, hall, client and waiter, and all its items (deleted ones included)
// with their display data. A plain copyable value; documents get copies.
class PrintOrder : public Order
{
public:
    PrintOrder() = default;

    // Loads the order and its items into this object (at once off the GUI
    // thread, on the pool from it; the object must outlive the future).
    // No such order: the default AppException; a failed statement: its
    // DBException.
    QFuture<void> init(const QString& orderUuid);
    // The same at once on the calling thread; throws.
    void load(const QString& orderUuid);

    QList<PrintReceiptItem> items() const { return m_items; }
    // A copy whose items are those not in work of the department: not
    // deleted, or (cancelled) deleted with a write-off reason.
    PrintOrder filterByDepartment(int departmentId, bool cancelled) const;
    // A copy with the given items only (by uuid, in this order's item order).
    PrintOrder withItems(const QStringList& itemUuids) const;

    QString tableName() const { return m_tableName; }
    QString hallName() const { return m_hallName; }
    QString clientFirstname() const { return m_clientFirstname; }
    QString clientLastname() const { return m_clientLastname; }
    QString clientPatronymic() const { return m_clientPatronymic; }
    int bonusBalance() const { return m_bonusBalance; }
    QString userFirstname() const { return m_userFirstname; }
    QString userLastname() const { return m_userLastname; }
    QString userPatronymic() const { return m_userPatronymic; }
    QString roleDescription() const { return m_roleDescription; }
    QString tipCode() const { return m_tipCode; }
    // "%1 %2" of the waiter's first and last names, trimmed.
    QString waiterName() const;

private:
    QString m_tableName;
    QString m_hallName;
    QString m_clientFirstname;
    QString m_clientLastname;
    QString m_clientPatronymic;
    int m_bonusBalance = 0;
    QString m_userFirstname;
    QString m_userLastname;
    QString m_userPatronymic;
    QString m_roleDescription;
    QString m_tipCode;
    QList<PrintReceiptItem> m_items;
};

} // namespace Printing
