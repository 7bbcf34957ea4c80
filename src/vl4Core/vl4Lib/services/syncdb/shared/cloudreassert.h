#pragma once

#include "entities/sync.h"

#include <QList>
#include <QSqlDatabase>
#include <QStringList>

class SyncModel;

// After the cloud's pull has written its rows, inside its transaction: this
// terminal's own changes that the cloud passed over. The cloud keeps the
// row-level rule: a change set older than its row is left out, and its pull
// then brings the row without it (a status set here, while another terminal
// changed the item's comment a second later and the cloud took that first).
// Every field of an own change the cloud has not shown yet (FieldVersions::
// unsettled) is looked at:
// - the store holds the own value (the pull brought it, or did not touch the
//   row): once the outbox row that carries it has gone to the cloud, the
//   field is settled;
// - the pull wrote another value over it: the own value is written back, with
//   a fresh "updated_at", and sent again (to the cloud and the peers) as the
//   change of now, once: should the cloud pass it over again (a later change
//   of the field from elsewhere), its value is left to stand.
// So an own change reaches the cloud in at most one more change set, and two
// terminals that each hold their own value of a field (a LAN cut) agree with
// the cloud after one change set from each.
//
// Runs on the calling thread's connection (the pull's transaction); throws
// DBException.
class CloudReassert
{
public:
    struct Result
    {
        QList<Sync> outbox; // written in the transaction: announced once it has committed
        QStringList tables; // tables whose rows were written back
    };
    static Result run(SyncModel& outbox, const QSqlDatabase& db, qint64 now);
};
