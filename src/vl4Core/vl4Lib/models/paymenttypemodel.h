#pragma once

#include "entities/paymenttype.h"
#include "models/recordlistmodel.h"

// The active payment types that are not deleted, by creation time (table "payment_type").
class PaymentTypeModel : public RecordListModel<PaymentType>
{
    Q_OBJECT

public:
    explicit PaymentTypeModel(QObject* parent = nullptr);
};
