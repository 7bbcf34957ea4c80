#pragma once

#include <QHash>
#include <QString>

class MigrationScript;

// Rebuilds a table under a new definition, the way SQLite changes what ALTER
// TABLE cannot: create the new table under a scratch name, copy the rows,
// drop the old table, rename the new one, make the old table's indexes and
// triggers again and keep its AUTOINCREMENT counter. Runs on the script's
// connection inside the caller's open transaction (with foreign key
// enforcement off, as the local store service runs every step), so a failure
// anywhere leaves the table as it was once the transaction is rolled back.
class TableRebuild
{
public:
    struct Options {
        // Values for new columns that the old table lacks: an SQL expression
        // over the old table's columns, keyed by the new column's name.
        // Without one such a column takes its default.
        QHash<QString, QString> fill;
        // Keep old columns that the new definition lacks when any row holds a
        // value in them (added at the end with their declared type); without
        // this they are left out.
        bool keepColumnsWithData = false;
    };

    // `definition` is the part of a CREATE TABLE statement from the opening
    // parenthesis on. Every row is copied, in rowid order, columns matched by
    // name. Fails (through the script, so the step fails) when a statement
    // fails or when the new table would hold fewer rows than the old one
    // (a key of the new definition that replaces rows).
    static bool rebuild(MigrationScript& script, const QString& table, const QString& definition,
                        const Options& options);
    static bool rebuild(MigrationScript& script, const QString& table, const QString& definition);
};
