#include "entities/shifttransaction.h"

ShiftTransaction::~ShiftTransaction() = default;

static const int shiftTransactionMetaType = qRegisterMetaType<ShiftTransaction>();
static const int shiftTransactionListMetaType = qRegisterMetaType<QList<ShiftTransaction>>();
