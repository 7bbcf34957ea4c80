#pragma once

#include "entities/discount.h"

#include <QFuture>

// Reads one discount by id; made by LogicService::discount.
class DiscountLogic
{
public:
    explicit DiscountLogic(int id);

    // The stored row whatever its state, deleted or inactive included: an
    // order goes on computing with a discount it took before it was deleted
    // (whether one may be taken now is Discount::mayBeApplied). An invalid
    // Discount (id 0) when there is no row.
    QFuture<Discount> discount();

private:
    int m_id;
};
