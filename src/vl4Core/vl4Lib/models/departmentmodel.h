#pragma once

#include "entities/department.h"
#include "models/recordlistmodel.h"

// Every kitchen department (table "department"), soft-deleted ones included.
class DepartmentModel : public RecordListModel<Department>
{
    Q_OBJECT

public:
    explicit DepartmentModel(QObject* parent = nullptr);

    // A copy of the department at that row (as rowCount counts on this thread), or an empty one.
    Department getByRow(int row) const;
};
