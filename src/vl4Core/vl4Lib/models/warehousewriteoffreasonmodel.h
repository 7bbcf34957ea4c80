#pragma once

#include "entities/warehousewriteoffreason.h"
#include "models/recordlistmodel.h"

// The write-off reasons that are not deleted, by ascending id (table "warehouse_writeoff_reason").
class WarehouseWriteoffReasonModel : public RecordListModel<WarehouseWriteoffReason>
{
    Q_OBJECT

public:
    explicit WarehouseWriteoffReasonModel(QObject* parent = nullptr);
};
