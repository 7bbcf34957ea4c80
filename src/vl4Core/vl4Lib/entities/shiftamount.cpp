#include "entities/shiftamount.h"

ShiftAmount::~ShiftAmount() = default;

static const int shiftAmountMetaType = qRegisterMetaType<ShiftAmount>();
static const int shiftAmountListMetaType = qRegisterMetaType<QList<ShiftAmount>>();
