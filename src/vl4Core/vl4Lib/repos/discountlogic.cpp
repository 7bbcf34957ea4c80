/*
 * Fetches a single discount row through ReaderQuery, binding the id given at construction.
 */
#include "repos/discountlogic.h"

#include "repos/readerquery.h"

DiscountLogic::DiscountLogic(int id) : m_id(id) {}

QFuture<Discount> DiscountLogic::discount()
{
    return ReaderQuery::one<Discount>(QStringLiteral("SELECT * FROM discount WHERE id = ?"), {m_id});
}
