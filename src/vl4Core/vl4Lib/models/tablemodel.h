#pragma once

#include "entities/table.h"
#include "models/recordlistmodel.h"

// The tables of the halls that are not deleted (table "table").
class TableModel : public RecordListModel<Table>
{
    Q_OBJECT

public:
    explicit TableModel(QObject* parent = nullptr);
};
