/*
 * Loads the payment objects and rearranges them in memory, so the list has unique ids in ascending
 * order whatever order the rows arrive in.
 */
#include "models/kktpaymentobjectmodel.h"

#include <QMap>

namespace {

using Record = KktPaymentObject;

const ModelDefinition<Record>& modelDefinition()
{
    static const ModelDefinition<Record> definition{
        .tag = "[MODEL][KKTPAYMENTOBJECT]",
        .file = "kktpaymentobjectmodel.cpp",
        .loadSql = "SELECT * FROM kkt_payment_object;",
        .namedRoles = false,
        .roles = {
            VL_FIELD_ROLE(257, nullptr, id),
            VL_FIELD_ROLE(258, nullptr, system_code),
            VL_FIELD_ROLE(259, nullptr, system_name),
            VL_FIELD_ROLE(260, nullptr, name),
            VL_FIELD_ROLE(261, nullptr, created_at),
            VL_FIELD_ROLE(262, nullptr, updated_at),
        },
        .arrange = [](QList<Record>& rows) {
            // One row per id, ascending; a later row replaces an earlier one with the same id.
            QMap<int, Record> byId;
            // The SQL has no ORDER BY, so which of two equal ids comes later depends on the order
            // SQLite returns them.
            for (const Record& row : rows)
                byId.insert(row.id, row);
            // QMap yields its values by ascending key: ids 3, 1, 3 become 1 and the second 3.
            rows = byId.values();
        },
    };
    return definition;
}

} // namespace

KktPaymentObjectModel::KktPaymentObjectModel(QObject* parent)
    : RecordListModel<KktPaymentObject>(modelDefinition(), parent)
{
}
