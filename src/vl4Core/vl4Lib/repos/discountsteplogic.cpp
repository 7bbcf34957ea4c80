/*
 * Finds the step an amount has passed by having SQL sort the thresholds and keep one row.
 */
#include "repos/discountsteplogic.h"

#include "repos/readerquery.h"

DiscountStepLogic::DiscountStepLogic(int id) : m_id(id) {}

QFuture<DiscountStep> DiscountStepLogic::discountStepByAmount(int discountId, int amount)
{
    // With thresholds 1000 and 5000, an amount of 5000 still gives the 1000 step; among equal
    // thresholds the highest id wins.
    return ReaderQuery::one<DiscountStep>(QStringLiteral(" SELECT * FROM discount_step "
                                                         " WHERE discount_id = %1 AND up_amount < %2"
                                                         " ORDER BY up_amount DESC, id DESC LIMIT 1;")
                                              .arg(discountId)
                                              .arg(amount));
}
