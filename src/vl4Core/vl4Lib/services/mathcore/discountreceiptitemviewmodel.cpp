/*
 * Narrows the shared discount filter to rows whose target is "receipt_item".
 */
#include "services/mathcore/discountreceiptitemviewmodel.h"

DiscountReceiptItemViewModel::DiscountReceiptItemViewModel(QObject* parent)
    : DiscountFilterProxy(QStringLiteral("receipt_item"), QByteArrayLiteral("description"), parent)
{
}
