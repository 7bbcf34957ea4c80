/*
 * Reads a menu row by id, or in one joined statement the nomenclature or payment object it points
 * to.
 */
#include "repos/menulogic.h"

#include "repos/readerquery.h"

MenuLogic::MenuLogic(int id) : m_id(id) {}

QFuture<Menu> MenuLogic::menu()
{
    return ReaderQuery::one<Menu>(QStringLiteral("SELECT * FROM menu WHERE id = ?"), {m_id});
}

QFuture<Nomenclature> MenuLogic::nomenclature()
{
    return ReaderQuery::one<Nomenclature>(QStringLiteral(" SELECT nc.*  FROM nomenclature nc "
                                                         " LEFT JOIN menu m ON nc.id = m.nomenclature_id "
                                                         " WHERE m.id = ? "),
                                          {m_id});
}

QFuture<KktPaymentObject> MenuLogic::kktPaymentObject()
{
    // The LEFT JOIN starts from menu, so a menu row without a payment object still returns a row,
    // with every kpo column NULL.
    return ReaderQuery::one<KktPaymentObject>(
        QStringLiteral("SELECT kpo.* FROM `menu` m LEFT JOIN kkt_payment_object kpo ON m.kkt_payment_object_id = kpo.id "
                       "WHERE m.id = ?"),
        {m_id});
}
