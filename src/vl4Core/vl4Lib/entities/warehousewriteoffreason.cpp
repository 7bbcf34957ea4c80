#include "entities/warehousewriteoffreason.h"

WarehouseWriteoffReason::~WarehouseWriteoffReason() = default;

static const int warehouseWriteoffReasonMetaType = qRegisterMetaType<WarehouseWriteoffReason>();
