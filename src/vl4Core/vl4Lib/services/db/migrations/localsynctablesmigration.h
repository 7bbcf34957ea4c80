#pragma once

#include "services/db/migrations/imigration.h"

class MigrationScript;

// Migration 40: every table of the local sync's own, in its current shape,
// made in this one place (new stores get them from here too):
// - `local_sync_delivery`: per receiver, the outbox row up to which it
//   acknowledged every row, and when it was last seen (`seen_at`). Migration
//   38 made it with two columns; earlier versions made it on first use, with
//   two or three. A table without `seen_at` gets the column, its receivers
//   counting as seen now;
// - `local_sync_received`: per sender, the position of its outbox this store
//   holds;
// - `local_sync_held_change`: change sets kept for want of their rows
//   (HeldChanges);
// - `local_sync_field_version`: which fields of a row were written when, and
//   from whose data (FieldVersions), with the triggers that note a row's time
//   before its first noted change.
// Each table may already exist in one of its earlier shapes: its rows are kept.
class LocalSyncTablesMigration : public IMigration
{
public:
    QString name() const override;
    bool up(const QSqlDatabase& db) override;
    bool down(const QSqlDatabase& db) override;

    // Runs the step's statements in `script` (a new store's schema runs them too).
    static void create(MigrationScript& script);
};
