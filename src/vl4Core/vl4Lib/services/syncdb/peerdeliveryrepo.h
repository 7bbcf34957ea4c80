#pragma once

#include "entities/sync.h"

#include <QList>
#include <QString>
#include <QStringList>

// The "sent to peers" state of the sync outbox, kept apart from the cloud's
// `is_sync` mark: a row a peer (or the broker) acknowledged stays unsent for
// the cloud. Table `local_sync_delivery` holds, per receiver (a peer's sender
// id, the broker, the host terminal), the `sync.id` up to which every row has
// been acknowledged by it, and when the receiver was last seen (`seen_at`,
// Unix seconds; reading or moving its mark counts). The tables belong to the
// store's schema (LocalSyncTablesMigration). Marks of receivers not seen for
// long are removed (forgetUnseen), so
// that ids that came and went (a replaced device, anything that announced
// itself) do not pile up.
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
    // Sets the receiver's mark to `position`, back as well (the receiver's
    // own word of what it holds), and returns it. A position beyond the
    // newest outbox row names rows of another outbox (this store was made
    // anew): the receiver then starts as one never seen before.
    static qint64 place(const QString& receiver, qint64 position);

    // The position of a sender's changes this device holds: the greatest id
    // of the sender's outbox up to which it has written every row (table
    // `local_sync_received`); -1 when not known.
    static qint64 received(const QString& sender);
    // Moves the sender's position forward to `lastId` (never back).
    static void noteReceived(const QString& sender, qint64 lastId);
    // Removes the marks of receivers not seen for `days` days; how many went.
    static int forgetUnseen(int days);
    // Up to `limit` outbox rows after `afterId` of the given tables, in id order.
    static QList<Sync> rowsAfter(qint64 afterId, const QStringList& tables, int limit);
};
