#pragma once

#include "entities/sync.h"

#include <QList>
#include <QString>
#include <QStringList>

// The "sent to peers" state of the sync outbox, kept apart from the cloud's
// `is_sync` mark: a row a peer (or the broker) acknowledged stays unsent for
// the cloud. Table `local_sync_delivery` holds, per receiver (a peer's sender
// id, the broker, the host terminal), the `sync.id` up to which every row has
// been acknowledged by it. The table belongs to the store's schema (its own
// migration), dropped with the store and made again.
//
// Every function runs at once on the calling thread's connection of the store
// and throws DBException.
class PeerDeliveryRepo
{
public:
    static const QString Table;

    // The receiver's mark. A receiver never seen before starts just before the
    // oldest row the cloud has not taken yet (or after the newest row when the
    // cloud has them all): what it cannot get from the cloud, it gets from here.
    static qint64 mark(const QString& receiver);
    // Moves the receiver's mark forward to `lastId` (never back).
    static void advance(const QString& receiver, qint64 lastId);
    // Up to `limit` outbox rows after `afterId` of the given tables, in id order.
    static QList<Sync> rowsAfter(qint64 afterId, const QStringList& tables, int limit);
};
