#pragma once

#include "services/syncdb/shared/changemerge.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The field versions of the merged tables (ChangeMerge), table
// `local_sync_field_version`: per row and field, the "updated_at" of the
// change that last wrote it here, whose data it was and the value it wrote
// (this terminal's own writes also with the outbox row). The field "" of a row is
// its base: the row's "updated_at" before its first noted change, noted by
// the store itself (triggers of each merged table); the field "@" is the
// row's "updated_at" as its last writer noted it. A row written by anything
// that notes nothing (the cloud's pull, a table load) then has notes of
// another time: they are replaced by the base at its next write, and until
// then the row is merged by the row-level rule.
//
// The one memory of who wrote what: it survives a restart, and it is
// bounded: rows whose notes are older than MaxAgeDays, and the oldest rows
// beyond MostRows, are forgotten (prune()); a row forgotten is merged by
// the row-level rule again (newer "updated_at" wins), which is what every
// terminal did before, and is right for all but changes that cross.
//
// Every function runs at once on the calling thread's connection of the store
// (within the caller's transaction) and throws DBException.
class FieldVersions
{
public:
    static const QString Table;
    static constexpr int MaxAgeDays = 3;
    static constexpr int MostRows = 20000;

    // The tables whose rows are merged field by field.
    static const QStringList& trackedTables();
    static bool tracked(const QString& table);
    // The statements that make the table, its indexes and the triggers; and
    // those that remove them.
    static QStringList schema();
    static QStringList dropSchema();

    static RowVersions read(const QString& table, const QString& uuid);
    // Notes the versions of fields of a row written with `rowTime` as its
    // "updated_at" (and its base, for a new row).
    static void note(const QString& table, const QString& uuid, qint64 rowTime,
                     const QHash<QString, FieldVersion>& fields, std::optional<qint64> base = std::nullopt);

    // A field this terminal wrote that the cloud has not shown yet.
    struct Unsettled
    {
        QString table;
        QString uuid;
        QString field;
        FieldVersion version;
    };
    static QList<Unsettled> unsettled();
    // The cloud showed the field's value, or it was sent again: not again.
    static void settle(const QString& table, const QString& uuid, const QString& field);

    // Forgets rows noted before `before` (Unix seconds) and the oldest rows
    // beyond `mostRows`; how many notes went.
    static int prune(qint64 before, int mostRows = MostRows);
    // prune() with the bounds above, at most every few minutes (any thread).
    static void pruneNowAndThen();
};
