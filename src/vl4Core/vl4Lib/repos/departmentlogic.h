#pragma once

#include "entities/department.h"

#include <QFuture>
#include <QList>

// Reads the kitchen departments; made by LogicService::department (callers
// pass 0: no method reads the number).
class DepartmentLogic
{
public:
    explicit DepartmentLogic(int id);

    // Every department that is not deleted.
    QFuture<QList<Department>> departments();

private:
    int m_id;
};
