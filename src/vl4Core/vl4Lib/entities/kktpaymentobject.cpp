#include "entities/kktpaymentobject.h"

KktPaymentObject::~KktPaymentObject() = default;

static const int kktPaymentObjectMetaType = qRegisterMetaType<KktPaymentObject>();
