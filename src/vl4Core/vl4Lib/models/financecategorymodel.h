#pragma once

#include "entities/financecategory.h"
#include "models/recordlistmodel.h"

// The finance categories that are not deleted and are allowed on terminals (table "finance_category").
class FinanceCategoryModel : public RecordListModel<FinanceCategory>
{
    Q_OBJECT

public:
    explicit FinanceCategoryModel(QObject* parent = nullptr);
};
