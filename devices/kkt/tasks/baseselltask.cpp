/*
 * Implements the receipt task: its lifetime, the operation it stands for and a few derived values.
 * Records and printed lines are held as raw pointers, so the move constructor and the destructor
 * together keep each one owned by a single task. The remaining methods only read the fields and
 * store nothing.
 */
#include "devices/kkt/tasks/baseselltask.h"

#include "devices/kkt/tasks/selltaskattribute.h"
#include "devices/kkt/tasks/selltaskitem.h"
#include "devices/printing/documents/doctext.h"

#include <QDateTime>

#include <utility>

namespace Kkt {

void deleteSellRecord(SellRecord* record)
{
    if (!record)
        return;
    // The kind selects the type to delete, so it must match the type the record was created as.
    // Anything other than SellAttribute is deleted as a SellTaskItem.
    if (record->kind == SellAttribute)
        delete static_cast<SellTaskAttribute*>(record);
    else
        delete static_cast<SellTaskItem*>(record);
}

BaseSellTask::BaseSellTask(const QString& operatorName, const QString& operatorVatin)
    : ITask(Sell, true, operatorName, operatorVatin)
{
}

// The pointer lists are exchanged for empty ones, because both tasks run the destructor and a
// pointer left in `other` would be freed twice.
BaseSellTask::BaseSellTask(BaseSellTask&& other) noexcept
    : ITask(Sell, true, other.operatorName, other.operatorVatin),
      receiptType(std::move(other.receiptType)),
      correction(other.correction),
      taxation(std::move(other.taxation)),
      clientPhone(std::move(other.clientPhone)),
      clientEmail(std::move(other.clientEmail)),
      correctionType(std::move(other.correctionType)),
      correctionBaseNumber(std::move(other.correctionBaseNumber)),
      correctionBaseDate(other.correctionBaseDate),
      payments(std::exchange(other.payments, {})),
      items(std::exchange(other.items, {})),
      print(other.print),
      saleMark(std::move(other.saleMark)),
      preItems(std::exchange(other.preItems, {})),
      postItems(std::exchange(other.postItems, {}))
{
    // The ITask constructor is not given this flag, so without this line the moved task would lose
    // it.
    journaled = other.journaled;
}

BaseSellTask::~BaseSellTask()
{
    // Records need deleteSellRecord to pick their type; the printed lines below are all DocText
    // and can be deleted directly.
    for (SellRecord* record : std::as_const(items))
        deleteSellRecord(record);
    qDeleteAll(preItems);
    qDeleteAll(postItems);
}

QString BaseSellTask::name() const
{
    if (receiptType == TYPE_RETURN)
        return QStringLiteral("SellReturn");
    if (receiptType == TYPE_BUY)
        return QStringLiteral("Buy");
    if (receiptType == TYPE_BUY_RETURN)
        return QStringLiteral("BuyReturn");
    return QStringLiteral("Sell");
}

BaseSellTask::Operation BaseSellTask::operation() const
{
    if (receiptType == TYPE_RETURN)
        return correction ? SaleReturnCorrection : SaleReturn;
    if (receiptType == TYPE_BUY)
        return correction ? PurchaseCorrection : Purchase;
    if (receiptType == TYPE_BUY_RETURN)
        return correction ? PurchaseReturnCorrection : PurchaseReturn;
    if (receiptType == TYPE_FULL)
        return correction ? SaleCorrection : Sale;
    // An unrecognised receipt type ends here, and its correction flag has no effect.
    return Sale;
}

qint64 BaseSellTask::positionsTotal() const
{
    qint64 total = 0;
    for (const SellRecord* record : items) {
        // Attributes share the list but have no amount to add. Positions of 10000 and 2550 with an
        // attribute before them give 12550.
        if (record->kind == SellPosition)
            total += static_cast<const SellTaskItem*>(record)->amount;
    }
    return total;
}

QString BaseSellTask::correctionTypeOrSelf() const
{
    return correctionType.isEmpty() ? QStringLiteral("self") : correctionType;
}

QDate BaseSellTask::correctionBaseDay() const
{
    // The day depends on the computer's time zone: 1704056400, which is 21:00 UTC on 31 December
    // 2023, is 1 January 2024 at UTC+3.
    return correctionBaseDate > 0 ? QDateTime::fromSecsSinceEpoch(correctionBaseDate, Qt::LocalTime).date()
                                   : QDate::currentDate();
}

} // namespace Kkt
