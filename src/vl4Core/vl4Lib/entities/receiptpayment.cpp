#include "entities/receiptpayment.h"

ReceiptPayment::~ReceiptPayment() = default;

static const int receiptPaymentMetaType = qRegisterMetaType<ReceiptPayment>();
static const int receiptPaymentListMetaType = qRegisterMetaType<QList<ReceiptPayment>>();
