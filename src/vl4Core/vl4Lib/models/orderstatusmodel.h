#pragma once

#include "entities/orderstatus.h"
#include "models/recordlistmodel.h"

// The active order statuses by ascending id (table "order_status"); it has no clean-up.
class OrderStatusModel : public RecordListModel<OrderStatus>
{
    Q_OBJECT

public:
    explicit OrderStatusModel(QObject* parent = nullptr);
};
