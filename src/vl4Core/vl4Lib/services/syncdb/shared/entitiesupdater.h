#pragma once

#include <atomic>

#include "entities/sync.h"

#include <QFuture>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class AppEnv;
class LogicService;

// Applies a batch of records that another terminal of the venue sent over
// the terminal-to-terminal sync. A batch maps table names to arrays of rows
// in the records' JSON form (possibly only the changed fields). Only the
// record tables below are written; every other key is passed over:
//   client, keg, keg_action, order, receipt, receipt_item,
//   receipt_item_recipe_change, receipt_item_status_at, receipt_payment,
//   shift, shift_transaction.
//
// For each row the stored row and its field versions are read, and
// ChangeMerge decides field by field what is taken (last writer wins per
// field, one tie-break for changes of one second) and what goes out again as
// this terminal's change (fields taken from a change set older than the
// stored row); the versions of the fields written are noted in the same
// transaction (FieldVersions). A row not stored is taken as received. A row
// that carries only some fields therefore changes only those; every other
// column keeps its value, also a column that the record class does not carry
// (the row is written over the stored one, never in its place:
// EntityRepo::merge). What goes out again is written to the outbox with the
// batch and announced after the commit.
//
// Shifts follow rules of their own (the environment's current general shift) and also move the
// environment's general and personal shift; they too keep the newer
// `updated_at` and are merged over the stored shift. Shift transactions are
// always taken, merged over the stored transaction. A batch is read and
// written inside one write transaction (one commit), each table in a
// savepoint of it, so two batches touching the same rows cannot interleave
// between the read and the write and a table the store fails is undone alone;
// a row the store refuses is skipped with a log line. Announcements,
// environment updates and signals follow the commit. What is handed on is
// the batch without the fields whose stored value held against it (what
// this store took): with the hand-over on (a master
// terminal) its rows go to the cloud's outbox inside the batch's transaction
// (CloudHandOver), so a batch is never stored without them, and an outbox
// that refuses them fails the whole batch, to be sent again; once committed
// they are announced with the sender as their origin (Sync::origin: the
// links pass them to the other devices, never back to the sender). needBackSync
// tells what was handed on, after the commit. When the store fails a table
// (not a single row), the other tables are still written, nothing is handed
// on, needBackSync is not emitted and the future
// of update() carries the failure (a TextException), so that the sender can
// be told and send the batch again. Some failures (a full disk) make SQLite
// roll back the whole transaction: then no table of the batch is written,
// and the future carries the store's failure.
//
// Threads: update() returns at once; the batch runs on the global pool. The
// object must outlive its batches (its destructor waits for them; a batch
// never waits on the GUI thread).
class EntitiesUpdater : public QObject
{
    Q_OBJECT
public:
    EntitiesUpdater(AppEnv* env, LogicService* logic, QObject* parent = nullptr);
    ~EntitiesUpdater() override;

    // `from`: the sender id of the device whose data the batch is (empty: not
    // known), noted as the origin of the fields it writes.
    // The future carries the number of records written (a record the store
    // holds already in that form is not).
    QFuture<int> update(const QJsonObject& changes, const QString& from = QString());
    // This terminal's own changes, as their outbox rows are written (on the
    // writer's thread, inside its transaction): their field versions are
    // noted, and a change that must win a tie of its second, or is older
    // than the row as the others hold it, is sent again as newer (ChangeMerge::own).
    void noteOwn(const QList<Sync>& rows);
    // Whether batches from now on are handed on to the cloud's outbox (see above).
    void setHandOver(bool on) { handOver = on; }

    // The tables a batch may change (the synchronised tables), in name order.
    static QStringList syncedTables();

    // Collapses rows sharing a "uuid": the keys of the row with the later
    // "updated_at" win (of the later row when they have the same), keys only
    // the other has stay. One row per distinct uuid, in first-seen order.
    static QJsonArray mergeRowsByUuid(const QJsonArray& rows);
    // The stored form with every key it shares with the incoming row replaced
    // by the incoming value; keys only the incoming row has are dropped.
    static QJsonObject mergeJson(const QJsonObject& incoming, const QJsonObject& stored);

signals:
    void needBackSync(QJsonObject changes);
    void generalShiftOpen();
    void generealShiftClose();
    void updateEnvEntity(QString table);

private:
    using Operation = void (EntitiesUpdater::*)(const QJsonArray&);
    static const QHash<QString, Operation>& operations();

    int runBatch(const QJsonObject& changes, const QString& from);

    void updateClient(const QJsonArray& rows);
    void updateKeg(const QJsonArray& rows);
    void updateKegAction(const QJsonArray& rows);
    void updateOrder(const QJsonArray& rows);
    void updateReceipt(const QJsonArray& rows);
    void updateReceiptItem(const QJsonArray& rows);
    void updateReceiptItemRecipeChange(const QJsonArray& rows);
    void updateReceiptItemStatusAt(const QJsonArray& rows);
    void updateReceiptPayment(const QJsonArray& rows);
    void updateShift(const QJsonArray& rows);
    void updateShiftTransactions(const QJsonArray& rows);

    // The standard rule for one table: collapse, read each stored row, merge
    // unless the stored row is newer, write, announce.
    template <class T>
    void updateStandard(const QJsonArray& rows, const char* operation,
                        const std::function<QFuture<T>(const QString& uuid)>& read,
                        const std::function<void(const T& record, const T& stored)>& inspect = {},
                        const std::function<void()>& beforeWrite = {});
    void announce(const QString& table);

    static QString rowKey(const QString& table, const QString& uuid);
    // The batch without the fields whose stored value held against a change
    // of the same second (a row left with nothing else to change goes).
    static QJsonObject withoutKeptFields(const QJsonObject& changes);

    AppEnv* env;
    LogicService* logic;
    std::atomic<bool> handOver{false};
    QMutex batchesMutex;
    QList<QFuture<int>> batches;
};
