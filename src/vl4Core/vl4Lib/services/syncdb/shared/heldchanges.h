#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// Change sets of rows this store does not hold that cannot make a row on
// their own: a change set that names only some columns of a row whose first
// change set has not come (lost on the way, or still coming) would otherwise
// be written as a new row with its owner and its other columns empty. Such a
// change set is kept (table `local_sync_held_change`, written in the batch's
// transaction) until a change set that can make the row comes, or the row is
// written from elsewhere; the kept one is then merged with it, the change
// with the later "updated_at" over the other.
//
// Nothing asks a peer for the row: the MQTT messages have no request, and
// the one request of the WebSocket link that reads rows ("initDB") names
// whole tables and is answered with every row of them in one message. A row's
// first change set reaches this store as every batch does (sent again until
// confirmed); until then the kept change sets are bounded (mostHeld()).
//
// What a new row needs: its identity (the record it belongs to: a receipt
// item's receipt, a status row's receipt item, an order's shift, ...; what
// kind of row it is: a shift's type and number, a payment's type) and every
// NOT NULL column of the store without a default. The rule holds for every
// synchronised table.
//
// Every function runs at once on the calling thread's connection of the store
// (within the caller's transaction) and throws DBException.
class HeldChanges
{
public:
    static const QString Table;

    // The columns that make a row of the table what it is (the record it
    // belongs to, its kind).
    static QStringList identityColumns(const QString& table);
    // What a change set must carry (neither absent, null nor an empty text)
    // to make a new row: its identity and the store's NOT NULL columns
    // without a default.
    static QStringList requiredColumns(const QString& table);
    // Whether the change set can make a new row of the table on its own.
    static bool makesRow(const QString& table, const QJsonObject& row);
    // The kept change set of the row, taken out of the store; nothing when
    // none is kept. `turn`: what forget() takes once the caller's transaction
    // has committed.
    static std::optional<QJsonObject> take(const QString& table, const QString& uuid, quint64* turn = nullptr);
    // The change set taken at `turn` is gone for good (its transaction
    // committed): its key leaves the keys kept in memory, unless the row's
    // change set was kept again since.
    static void forget(const QString& table, const QString& uuid, quint64 turn);
    // The keys of kept change sets held in memory (tests).
    static int keysInMemory();
    // Keeps the change set of the row (merged with one kept before). A peer
    // may send change sets of rows that never come: at most mostHeld() are
    // kept, and one more row's change set is dropped (and logged) instead of
    // growing the store without end; false then.
    static bool keep(const QString& table, const QString& uuid, const QJsonObject& row);
    static int mostHeld();
    // Tests make the bound small.
    static void setMostHeld(int count);
    // The two change sets of one row as one: the keys of the one with the
    // later "updated_at" win (of `later` when both have the same).
    static QJsonObject merged(const QJsonObject& earlier, const QJsonObject& later);
    // "updated_at" of a change set as Unix seconds (0 when absent or not a time).
    static qint64 updatedAt(const QJsonObject& row);
};
