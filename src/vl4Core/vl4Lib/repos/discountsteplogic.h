#pragma once

#include "entities/discountstep.h"

#include <QFuture>

// Reads the steps of stepped discounts; made by LogicService::discountStep
// (callers pass 0: no method reads the number).
class DiscountStepLogic
{
public:
    explicit DiscountStepLogic(int id);

    // The step of the discount with the greatest threshold (up_amount) strictly
    // below the amount, leaving out deleted steps; an invalid DiscountStep when
    // no step lies below it.
    QFuture<DiscountStep> discountStepByAmount(int discountId, int amount);

private:
    int m_id;
};
