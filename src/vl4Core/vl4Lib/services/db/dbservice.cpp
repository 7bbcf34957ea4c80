#include "services/db/dbservice.h"

DBService::DBService(QObject* parent)
    : IService(parent)
{
}

DBService::~DBService() = default;

void DBService::run()
{
}

void DBService::stop()
{
}
