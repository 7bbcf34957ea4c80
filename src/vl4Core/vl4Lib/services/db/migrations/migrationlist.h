#pragma once

#include "services/db/migrations/imigration.h"

#include <QStringList>

#include <memory>
#include <vector>

// The store's schema history: the migrations in order of application.
class MigrationList
{
public:
    // One object per step, in order.
    static std::vector<std::unique_ptr<IMigration>> create();
    // The stored names in order of application (a name may appear twice).
    static QStringList storedNames();
};
