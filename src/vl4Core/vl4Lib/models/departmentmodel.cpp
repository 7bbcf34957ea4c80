/*
 * Loads departments without a filter and supplies a removal statement that spares a soft-deleted
 * department while a menu row still refers to it.
 */
#include "models/departmentmodel.h"

namespace {

using Record = Department;

const ModelDefinition<Record>& modelDefinition()
{
    // The subquery must leave out null department ids: in SQL, NOT IN over a list holding a NULL
    // is never true, so no department would be deleted.
    static const ModelDefinition<Record> definition{
        .tag = "[MODEL][DEPARTMENT]",
        .file = "departmentmodel.cpp",
        .loadSql = "SELECT * FROM department",
        .removeSql = "DELETE FROM department  WHERE deleted_at IS NOT NULL  AND id NOT IN (  SELECT department_id "
                     "FROM menu WHERE department_id IS NOT NULL) ",
        .roles = {
            VL_FIELD_ROLE(257, "idRole", id),
            VL_FIELD_ROLE(258, "nameRole", name),
            VL_FIELD_ROLE(259, "createdAtRole", created_at),
            VL_FIELD_ROLE(260, "updatedAtRole", updated_at),
            VL_FIELD_ROLE(261, "deletedAtRole", deleted_at),
        },
    };
    return definition;
}

} // namespace

DepartmentModel::DepartmentModel(QObject* parent)
    : RecordListModel<Department>(modelDefinition(), parent)
{
}

Department DepartmentModel::getByRow(int row) const
{
    return recordAt(row);
}
