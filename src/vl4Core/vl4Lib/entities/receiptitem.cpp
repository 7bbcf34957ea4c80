/*
 * Defines ReceiptItem's destructor and registers ReceiptItem and QList<ReceiptItem> during static
 * initialization.
 */
#include "entities/receiptitem.h"

ReceiptItem::~ReceiptItem() = default;

static const int receiptItemMetaType = qRegisterMetaType<ReceiptItem>();
static const int receiptItemListMetaType = qRegisterMetaType<QList<ReceiptItem>>();
