/*
 * Defines the ReceiptFiscal destructor and registers the type during static initialization.
 */
#include "entities/receiptfiscal.h"

ReceiptFiscal::~ReceiptFiscal() = default;

static const int receiptFiscalMetaType = qRegisterMetaType<ReceiptFiscal>();
