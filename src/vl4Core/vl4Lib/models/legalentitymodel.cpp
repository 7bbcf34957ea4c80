/*
 * Loads the legal entities that are not deleted and looks them up by id, uuid or row among the
 * loaded rows, without a query. A deleted entity that a receipt still names stays in the table,
 * but these lookups do not find it.
 */
#include "models/legalentitymodel.h"

namespace {

using Record = LegalEntity;

const ModelDefinition<Record>& modelDefinition()
{
    // Role numbers are given explicitly and 260 is unused, so the roles after the gap do not
    // follow from their position in the list.
    static const ModelDefinition<Record> definition{
        .tag = "[MODEL][LEGALENTITY]",
        .file = "legalentitymodel.cpp",
        .loadSql = "SELECT * FROM legal_entity WHERE deleted_at IS NULL ORDER BY id ASC;",
        .removeSql = "DELETE FROM legal_entity WHERE deleted_at IS NOT NULL AND uuid NOT IN ( SELECT "
                     "legal_entity_uuid FROM receipt WHERE legal_entity_uuid IS NOT NULL )",
        .roles = {
            VL_FIELD_ROLE(257, "idRole", id),
            VL_FIELD_ROLE(258, "uuidRole", uuid),
            VL_FIELD_ROLE(259, "parentIdRole", parent_id),
            VL_FIELD_ROLE(261, "taxationRole", taxation),
            VL_FIELD_ROLE(262, "reverseNameRole", reverse_name),
            VL_FIELD_ROLE(263, "nameRole", name),
            VL_FIELD_ROLE(264, "innRole", inn),
            VL_FIELD_ROLE(265, "kppRole", kpp),
            VL_FIELD_ROLE(266, "legalAdressRole", legal_address),
            VL_FIELD_ROLE(267, "postAdressRole", post_address),
            VL_FIELD_ROLE(268, "createdAtRole", created_at),
            VL_FIELD_ROLE(269, "updatedAtRole", updated_at),
            VL_FIELD_ROLE(270, "deletedAtRole", deleted_at),
        },
    };
    return definition;
}

} // namespace

LegalEntityModel::LegalEntityModel(QObject* parent)
    : RecordListModel<LegalEntity>(modelDefinition(), parent)
{
}

LegalEntity LegalEntityModel::getById(int id) const
{
    // When nothing matches, the result is an empty entity, so callers must check it before use.
    return findFirst([id](const LegalEntity& entity) { return entity.id == id; });
}

LegalEntity LegalEntityModel::getByUuid(const QString& uuid) const
{
    // The uuid is compared exactly, including letter case.
    return findFirst([&uuid](const LegalEntity& entity) { return entity.uuid == uuid; });
}

LegalEntity LegalEntityModel::getByRow(int row) const
{
    return recordAt(row);
}
