#pragma once

#include "services/mathcore/discountfilterproxy.h"

// The ready discounts for whole receipts that may be chosen now.
// Role 262 is published as "descriptionRole".
class DiscountReceiptViewModel : public DiscountFilterProxy
{
    Q_OBJECT
public:
    explicit DiscountReceiptViewModel(QObject* parent = nullptr);
};
