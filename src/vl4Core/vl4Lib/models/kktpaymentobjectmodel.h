#pragma once

#include "entities/kktpaymentobject.h"
#include "models/recordlistmodel.h"

// The fiscal payment-object codes in ascending id order, one per id (table "kkt_payment_object").
// Its roles have numbers only; the role names are Qt's defaults.
class KktPaymentObjectModel : public RecordListModel<KktPaymentObject>
{
    Q_OBJECT

public:
    explicit KktPaymentObjectModel(QObject* parent = nullptr);
};
