/*
 * Builds a sell task by copying a receipt's header fields and payments and moving out its two
 * record lists, so the receipt must have been read beforehand.
 */
#include "services/kkt/selltask.h"

#include "services/kkt/printkktreceipt.h"

#include <QUuid>

namespace Kkt {

SellTask::SellTask(PrintKktReceipt& receipt) : BaseSellTask(receipt.operatorName, receipt.operatorVatin)
{
    receiptType = receipt.type;
    correction = receipt.correction;
    taxation = receipt.taxation;
    print = receipt.printAttribute;
    payments = receipt.payments;
    items = receipt.takeItems();
    preItems = receipt.takePreItems();
    saleMark = QUuid::createUuid().toString(QUuid::WithoutBraces);
}

SellTask::~SellTask() = default;

} // namespace Kkt
