#include "repos/discountlogic.h"

#include "repos/readerquery.h"

DiscountLogic::DiscountLogic(int id) : m_id(id) {}

QFuture<Discount> DiscountLogic::discount()
{
    return ReaderQuery::one<Discount>(
        QStringLiteral("SELECT * FROM discount WHERE id = ? AND deleted_at IS NULL AND is_active = 1"), {m_id});
}

QFuture<Discount> DiscountLogic::discountAnyState()
{
    return ReaderQuery::one<Discount>(QStringLiteral("SELECT * FROM discount WHERE id = ?"), {m_id});
}
