/*
 * Describes to the shared record list how staff users are loaded, removed and shown, and adds
 * lookups by id, row and PIN that run over the loaded rows without a query.
 */
#include "models/usermodel.h"

namespace {

using Record = User;

const ModelDefinition<Record>& modelDefinition()
{
    // A user marked deleted is removed only when none of the six tables in the UNION names that id
    // in created_by. Each part filters out NULLs, since one NULL in the list would stop NOT IN
    // from matching at all.
    static const ModelDefinition<Record> definition{
        .tag = "[MODEL][USER]",
        .file = "usermodel.cpp",
        .loadSql = "SELECT * FROM user_general WHERE pin IS NOT NULL AND pin <> '';",
        .removeSql = " DELETE FROM user_general WHERE deleted_at IS NOT NULL AND id NOT IN ( SELECT created_by "
                     "FROM receipt WHERE created_by IS NOT NULL UNION SELECT created_by FROM receipt_item WHERE "
                     "created_by IS NOT NULL UNION SELECT created_by FROM shift WHERE created_by IS NOT NULL UNION "
                     "SELECT created_by FROM `order` WHERE created_by IS NOT NULL UNION SELECT created_by FROM "
                     "receipt_payment WHERE created_by IS NOT NULL UNION SELECT created_by FROM shift_transaction "
                     "WHERE created_by IS NOT NULL);",
        .roles = {
            VL_FIELD_ROLE(257, "idRole", id),
            VL_FIELD_ROLE(258, "firstnameRole", firstname),
            VL_FIELD_ROLE(259, "lastnameRole", lastname),
            VL_FIELD_ROLE(260, "usernameRole", patronymic),
            VL_FIELD_ROLE(261, "pinRole", pin),
            VL_FIELD_ROLE(262, "rolenameRole", role_description),
            VL_FIELD_ROLE(263, "accessRole", access),
            VL_FIELD_ROLE(264, "emailRole", email),
            VL_FIELD_ROLE(265, "phoneRole", phone_number),
        },
    };
    return definition;
}

} // namespace

UserModel::UserModel(QObject* parent)
    : RecordListModel<User>(modelDefinition(), parent)
{
}

User UserModel::getById(int id) const
{
    return findFirst([id](const User& user) { return user.id == id; });
}

User UserModel::getByRow(int row) const
{
    return recordAt(row);
}

User UserModel::getByPin(const QString& pin) const
{
    if (pin.isEmpty())
        return User();
    // The load does not filter out deleted or inactive users, so both are tested here. If a
    // deleted user and an active one share a PIN, the search passes over the first and returns the
    // second.
    return findFirst([&pin](const User& user) { return user.pin == pin && user.is_active && user.deleted_at == 0; });
}
