#include "entities/department.h"

Department::~Department() = default;

static const int departmentMetaType = qRegisterMetaType<Department>();
