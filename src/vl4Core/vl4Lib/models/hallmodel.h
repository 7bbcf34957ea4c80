#pragma once

#include "entities/hall.h"
#include "models/recordlistmodel.h"

// The halls of the venue that are not deleted, oldest first (table "hall").
class HallModel : public RecordListModel<Hall>
{
    Q_OBJECT

public:
    explicit HallModel(QObject* parent = nullptr);
};
