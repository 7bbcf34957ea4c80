#include "entities/financecategory.h"

FinanceCategory::~FinanceCategory() = default;

static const int financeCategoryMetaType = qRegisterMetaType<FinanceCategory>();
