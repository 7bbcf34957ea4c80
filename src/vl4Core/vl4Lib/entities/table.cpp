#include "entities/table.h"

Table::~Table() = default;

static const int tableMetaType = qRegisterMetaType<Table>();
