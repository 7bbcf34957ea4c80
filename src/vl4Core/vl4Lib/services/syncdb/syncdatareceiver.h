#pragma once

#include "services/syncdb/shared/entitiesupdater.h"

#include <QFuture>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QObject>
#include <QPromise>
#include <QQueue>
#include <QSet>
#include <QString>

#include <memory>

class AppEnv;
class LogicService;

// Takes the changed records another device of the venue sent ("sync" data
// over WebSocket, data messages over MQTT) into the local store, through the
// entities updater. One place decides what is taken:
// - the data must be an object of table name -> array of record objects, and
//   every table must be one of the synchronised tables (never `config`,
//   `sync`, `http_sync`, `migrations` or anything else): otherwise the whole
//   batch is refused and nothing is written;
// - a batch whose message id was seen before is not applied again; it gets
//   the outcome of the first (so relays and resent batches change nothing);
//   while the first is being written, a bounded number of copies wait for
//   its outcome, and any copy beyond gets a failure at once (sent again);
// - every record goes to the store, which takes field by field what is newer
//   than what it holds (EntitiesUpdater, ChangeMerge): an echo of this
//   device's own change, a relay, an older form that comes late change
//   nothing there; the field versions kept in the store are the one memory
//   of who wrote what;
// - the outcome is known only once the store has written the batch: a store
//   failure is a failure, so that the sender keeps the rows and tries again;
// - batches are written one at a time, in the order they came.
// Lives on the thread of its owner; the writes run on the global pool.
class SyncDataReceiver : public QObject
{
    Q_OBJECT
public:
    struct Outcome
    {
        bool ok = true;
        bool refused = false; // the batch will never be taken: do not send it again
        QString message;
        QString description;
        int applied = 0; // records the store changed
    };

    SyncDataReceiver(AppEnv* env, LogicService* logic, QObject* parent = nullptr);
    ~SyncDataReceiver() override;

    // Applies one received batch under its message id. `data` may be absent
    // (undefined), which is an empty batch. `from`: the sender id of the
    // device whose data it is (empty: not known), noted as the origin of the
    // fields it writes. `upTo`: the sender's word that once this batch is written
    // this device holds every row of its outbox up to that id (-1: none
    // given); the position is kept per sender (PeerDeliveryRepo::received)
    // and told to the sender when they meet again.
    QFuture<Outcome> receive(const QString& messageId, const QJsonValue& data, const QString& from = QString(),
                             qint64 upTo = -1);
    // The position of `sender`'s outbox this device holds (-1: not known), read on the pool.
    static QFuture<qint64> positionOf(const QString& sender);
    // Whether a batch with this id was received before.
    bool seen(const QString& messageId) const;
    // Whether every batch received so far has been written (or has failed).
    bool idle() const { return !writing && queue.isEmpty(); }
    // Turns the master's hand-over of received records to the cloud sync on or off.
    void setMasterMode(bool on);

    // What a batch must look like; the refusal's description, or an empty text.
    static QString refusalOf(const QJsonValue& data);

    EntitiesUpdater& updater() { return entitiesUpdater; }
    // Records the store changed since construction (for tests and the host).
    int appliedRecords() const { return m_appliedRecords; }

signals:
    // What a master handed on to the cloud's outbox with a batch it took
    // (written in the batch's transaction; see EntitiesUpdater).
    void needBackSync(QJsonObject body);
    void updateEnvEntity(QString table);
    void generalShiftOpen();
    void generealShiftClose();
    // A batch was written (after its records were handed to the store).
    void applied(QString messageId, int records);
    // The last batch waiting has been written (or has failed): idle() holds.
    void drained();

private:
    struct Job
    {
        QString messageId;
        QJsonObject data;
        QString from;
        std::shared_ptr<QPromise<Outcome>> promise;
        qint64 upTo = -1;
    };
    // Writes the queued batches in turn, until one goes to the store.
    void writeNext();
    // Answers a batch with nothing fresh at once (false), or hands its fresh
    // records to the store (true; its end brings the next batch).
    bool writeOne(const Job& job);
    void remember(const QString& messageId, const QFuture<Outcome>& outcome);
    // Ends the batch's future, and those of its copies received meanwhile, with the outcome.
    void settle(const QString& messageId, QPromise<Outcome>& promise, const Outcome& outcome);
    // The batch of `job` is written: the sender's position moves on.
    void notePosition(const Job& job);

    EntitiesUpdater entitiesUpdater;
    // The updater that the outbox's own changes are noted in, told on the
    // writers' threads; null once this object is going.
    struct OwnNotes
    {
        QMutex mutex;
        EntitiesUpdater* updater = nullptr;
    };
    std::shared_ptr<OwnNotes> ownNotes = std::make_shared<OwnNotes>();
    QHash<QString, QFuture<Outcome>> outcomes;
    // Copies of a batch received while it is being written, by message id;
    // at most MaxCopiesWaiting for one batch (a copy beyond fails at once).
    static constexpr qsizetype MaxCopiesWaiting = 16;
    QHash<QString, QList<std::shared_ptr<QPromise<Outcome>>>> followers;
    QQueue<QString> outcomeOrder;
    QQueue<Job> queue; // batches waiting for the one being written
    QList<QFuture<void>> positionWrites;
    bool writing = false;
    int m_appliedRecords = 0;
    bool masterMode = false;
};
