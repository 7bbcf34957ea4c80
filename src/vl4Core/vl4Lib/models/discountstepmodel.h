#pragma once

#include "entities/discountstep.h"
#include "models/recordlistmodel.h"

// Every step of the stepped discounts, by ascending id (table "discount_step").
class DiscountStepModel : public RecordListModel<DiscountStep>
{
    Q_OBJECT

public:
    explicit DiscountStepModel(QObject* parent = nullptr);
};
