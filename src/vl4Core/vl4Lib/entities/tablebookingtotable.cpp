#include "entities/tablebookingtotable.h"

TableBookingToTable::~TableBookingToTable() = default;

static const int tableBookingToTableMetaType = qRegisterMetaType<TableBookingToTable>();
static const int tableBookingToTableListMetaType = qRegisterMetaType<QList<TableBookingToTable>>();
