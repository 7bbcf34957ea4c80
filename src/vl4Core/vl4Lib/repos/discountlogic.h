#pragma once

#include "entities/discount.h"

#include <QFuture>

// Reads one discount by id; made by LogicService::discount.
class DiscountLogic
{
public:
    explicit DiscountLogic(int id);

    // The discount as the business rules may apply it: active and not
    // deleted. An invalid Discount (id 0) when the row is missing, deleted or
    // inactive.
    QFuture<Discount> discount();
    // The stored row whatever its state (deleted or inactive included), for
    // callers that look at a discount applied earlier.
    QFuture<Discount> discountAnyState();

private:
    int m_id;
};
