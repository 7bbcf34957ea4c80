/*
 * Reads a nomenclature row by its own id, without going through a menu position.
 */
#include "repos/nomenclaturelogic.h"

#include "repos/readerquery.h"

NomenclatureLogic::NomenclatureLogic(int id) : m_id(id) {}

QFuture<Nomenclature> NomenclatureLogic::nomenclature()
{
    return ReaderQuery::one<Nomenclature>(
        QStringLiteral(" SELECT n.*  FROM nomenclature n  WHERE n.id = ? "), {m_id});
}
