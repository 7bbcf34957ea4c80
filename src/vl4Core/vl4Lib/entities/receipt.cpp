/*
 * Defines Receipt's destructor and registers Receipt and QList<Receipt> during static
 * initialization.
 */
#include "entities/receipt.h"

Receipt::~Receipt() = default;

static const int receiptMetaType = qRegisterMetaType<Receipt>();
static const int receiptListMetaType = qRegisterMetaType<QList<Receipt>>();
