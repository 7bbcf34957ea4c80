#pragma once

#include <QSqlDatabase>
#include <QString>

// One step of the local store's schema history. Implementations hold no
// state; the local store service creates each once and keeps it.
class IMigration
{
public:
    virtual ~IMigration() = default;

    // The name recorded in table "migrations" once the step is applied.
    virtual QString name() const = 0;
    // Applies the step on the connection; true when every statement whose
    // result counts succeeded. Stops at the first failure. The local store
    // service runs it inside a write transaction of its own and rolls that
    // back on failure, so a step never needs to undo itself.
    virtual bool up(const QSqlDatabase& db) = 0;
    // Undoes an applied step: removes no table or column that its up did not
    // add. Runs every undo statement whatever its result.
    virtual bool down(const QSqlDatabase& db) = 0;
};
