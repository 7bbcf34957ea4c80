/*
 * Narrows the shared discount filter to rows whose target is "receipt".
 */
#include "services/mathcore/discountreceiptviewmodel.h"

DiscountReceiptViewModel::DiscountReceiptViewModel(QObject* parent)
    : DiscountFilterProxy(QStringLiteral("receipt"), QByteArrayLiteral("descriptionRole"), parent)
{
}
