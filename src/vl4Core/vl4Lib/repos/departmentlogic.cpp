/*
 * Fetches the departments not marked deleted through ReaderQuery; the stored number plays no part.
 */
#include "repos/departmentlogic.h"

#include "repos/readerquery.h"

DepartmentLogic::DepartmentLogic(int id) : m_id(id) {}

QFuture<QList<Department>> DepartmentLogic::departments()
{
    return ReaderQuery::list<Department>(QStringLiteral("SELECT * FROM department d WHERE d.deleted_at IS NULL"));
}
