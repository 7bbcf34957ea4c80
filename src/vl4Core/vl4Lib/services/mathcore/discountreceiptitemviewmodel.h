#pragma once

#include "services/mathcore/discountfilterproxy.h"

// The ready discounts for single receipt items that may be chosen now.
// Role 262 is published as "description".
class DiscountReceiptItemViewModel : public DiscountFilterProxy
{
    Q_OBJECT
public:
    explicit DiscountReceiptItemViewModel(QObject* parent = nullptr);
};
