#pragma once

#include "entities/barcode.h"
#include "models/recordlistmodel.h"

// Every barcode of the menu (table "barcode"), soft-deleted ones included.
class BarcodeModel : public RecordListModel<Barcode>
{
    Q_OBJECT

public:
    explicit BarcodeModel(QObject* parent = nullptr);
};
