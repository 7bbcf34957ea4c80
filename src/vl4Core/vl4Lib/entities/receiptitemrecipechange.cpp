#include "entities/receiptitemrecipechange.h"

ReceiptItemRecipeChange::~ReceiptItemRecipeChange() = default;

static const int receiptItemRecipeChangeMetaType = qRegisterMetaType<ReceiptItemRecipeChange>();
static const int receiptItemRecipeChangeListMetaType = qRegisterMetaType<QList<ReceiptItemRecipeChange>>();
