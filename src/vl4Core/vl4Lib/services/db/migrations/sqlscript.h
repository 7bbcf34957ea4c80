#pragma once

#include <QString>
#include <QStringList>

// Schema texts of the migrations live in resource files (":/db/migrations/...")
// holding several statements separated by semicolons, with "--" and "/* */"
// comments between them.
class SqlScript
{
public:
    // The statements of a script in order, comments removed, trimmed; empty
    // statements are skipped. Semicolons inside quotes ('...', "...", `...`,
    // [...]) do not split.
    static QStringList statements(const QString& text);

    // The statements of a script resource, or an empty list when the
    // resource is missing or empty.
    static QStringList resource(const QString& path);

    // The table a "CREATE TABLE [IF NOT EXISTS] <name> ..." statement creates,
    // without quotes; empty for any other statement.
    static QString createdTable(const QString& statement);
};
