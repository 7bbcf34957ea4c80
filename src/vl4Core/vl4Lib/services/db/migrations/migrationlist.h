#pragma once

#include "services/db/migrations/imigration.h"

#include <QList>

#include <memory>
#include <vector>

// The store's schema history: the migrations in order of application.
class MigrationList
{
public:
    struct Entry {
        int number;             // position in the history, from 1
        const char* className;  // the class that implements the step
        const char* storedName; // what name() returns and "migrations" records
        const char* logName;    // the name its log lines carry
        std::unique_ptr<IMigration> (*create)(); // null: not carried by this build
    };

    // The entries in order of application.
    static const QList<Entry>& entries();
    // The stored names in order of application (a name may appear twice).
    static QStringList storedNames();
    // One object per entry, in order; steps this build does not carry are
    // PendingMigration objects under the entry's names.
    static std::vector<std::unique_ptr<IMigration>> create();
};
