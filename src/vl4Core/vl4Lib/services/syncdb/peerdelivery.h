#pragma once

#include "entities/sync.h"

#include <QFuture>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QStringList>

#include <functional>

class AppException;
class QTimer;

// Carries the rows of the sync outbox to the other devices of the venue, so
// that nothing is dropped: for every receiver (a peer terminal, the broker,
// the host terminal) the rows after its acknowledged mark are sent in id
// order, one batch at a time, and the mark moves on only when the receiver
// answers that it stored the batch (PeerDeliveryRepo). Rows written while a
// receiver is away go out when it is back; a batch that was not answered is
// sent again under the same id, so the receiver can tell it from new data; a
// batch the receiver could not store is sent again after the retry interval;
// a batch the receiver refuses for good is logged and passed over. A batch
// nobody answers (a receiver that lost it without losing its link) is sent
// again after the resend interval.
//
// A receiver may say which rows it holds (its own position, receiverAt): the
// mark is set there, whatever moved it before, so that nothing another
// device acknowledged under the receiver's id is missed by the receiver.
//
// A row that hands on another device's data (a master's hand-over to the
// cloud, Sync::origin, stored with the row in the same transaction) never
// goes back to that device, however it is read: it holds the row already,
// and the mark moves over it as over a row it acknowledged. Nor does an
// announced row go to
// a receiver twice: one that a read of the outbox sent it before the row was
// offered (a batch answered meanwhile moved the mark and read on: the last
// MaxSentAhead rows each receiver was sent so) is left out of the offer.
//
// Only rows of the synchronised tables travel (the others are the cloud's).
// Lives on its owner's thread; the outbox is read and the marks are written
// on the global pool.
class PeerDelivery : public QObject
{
    Q_OBJECT
public:
    // Sends one batch to a receiver; false when it cannot be sent now.
    using Send = std::function<bool(const QString& receiver, const QString& batchId, const QJsonObject& data)>;

    static constexpr int DefaultBatchRows = 500;
    static constexpr int MaxIdleTargets = 256;
    static constexpr int MaxSentAhead = 1024;

    explicit PeerDelivery(Send send, QObject* parent = nullptr);
    ~PeerDelivery() override;

    void setRetryInterval(int milliseconds) { retryMs = milliseconds; }
    // 0 or less: an unanswered batch goes again only when the receiver is back.
    void setResendInterval(int milliseconds) { resendMs = milliseconds; }
    void setBatchRows(int rows) { batchRows = rows > 0 ? rows : 1; }
    // Removes the stored marks of receivers not seen for `days` days, now and
    // once a day after (0 or less: never).
    void setMarkLifetime(int days);

    // The receiver can be reached: sends what it lacks.
    void receiverUp(const QString& receiver);
    // The receiver can be reached and holds every row up to `position` (its
    // own word): what follows is sent, also rows its mark had passed. A
    // position at the mark changes nothing but that the receiver is up.
    void receiverAt(const QString& receiver, qint64 position);
    // The receiver can be reached and holds nothing known of the outbox (it
    // never stored a position of it, e.g. its rows came from a table load):
    // everything the outbox keeps is sent, whatever the mark says. A mark
    // another device moved under its id must not make it skip a row, and
    // the receiver takes a row it has already without harm.
    void receiverHoldsNothing(const QString& receiver) { receiverAt(receiver, 0); }
    // The receiver went away: its unanswered batch waits for its return. The
    // state of receivers that went away is kept for MaxIdleTargets of them.
    void receiverDown(const QString& receiver);
    // Forgets every receiver (the marks stay stored).
    void clear();
    // New rows in the outbox: every reachable receiver gets them.
    void kick();
    // New rows in the outbox, as announced: a receiver that lacks nothing
    // older gets them at once, without reading the outbox first (but those
    // of its own origin); the others as kick() does.
    void offer(const QList<Sync>& rows);
    // The receiver's answer to a batch. `refused`: it will never take it.
    void answered(const QString& receiver, const QString& batchId, bool ok, bool refused);

    // Batches sent and not yet answered (all receivers).
    int awaitingCount() const;
    // The receiver has every row of the outbox as far as it was last read,
    // and nothing is on its way to it or being read for it.
    bool isCaughtUp(const QString& receiver) const;
    QStringList receivers() const { return targets.keys(); }

    // What the batch on its way to a receiver follows: every row up to
    // `after` was acknowledged before it; `lastId` is its last row (-1: not
    // known yet, a batch of announced rows). Both -1 without a batch.
    struct Span
    {
        qint64 after = -1;
        qint64 lastId = -1;
    };
    Span span(const QString& receiver) const;

    // The data object of rows: table name -> array of the rows' bodies, each
    // with "updated_by" set to the row's `updated_by`, in row order.
    static QJsonObject dataOf(const QList<Sync>& rows);

signals:
    // A batch went out (first time or again).
    void batchSent(QString receiver, QString batchId, QJsonObject data);
    // The receiver acknowledged every row up to `lastId`.
    void batchDelivered(QString receiver, qint64 lastId);

private:
    struct Target
    {
        bool up = false;
        qint64 mark = -1; // -1: not read yet
        qint64 placeAt = -1; // a position the receiver told, to be stored as its mark
        bool loading = false;
        bool reading = false;
        bool dirty = false; // rows arrived while reading
        bool awaiting = false;
        QString batchId;
        QJsonObject data;
        qint64 lastId = 0;     // -1: a batch of announced rows, ids not known yet
        QSet<QString> batchUuids; // the outbox rows of such a batch
        // The rows reads of the outbox sent it last, in the order sent
        // (offered rows leave the set).
        QSet<QString> sentAhead;
        QQueue<QString> sentAheadOrder;
        // The outbox after `mark` as read when such a batch went out (its rows
        // were in the store then, and so was every row before them): what its
        // answer moves the mark over, read while the batch is on its way.
        QFuture<QList<Sync>> ahead;
        qint64 aheadMark = -1;
        bool caughtUp = false;    // the last read reached the end of the outbox
        QTimer* retry = nullptr;
        QTimer* resend = nullptr; // the batch on its way was not answered
        quint64 generation = 0;
    };

    void pump(const QString& receiver);
    // Reads the outbox rows after the receiver's mark on the pool and hands
    // them, with the receiver's state, to `then` on this object's thread.
    void readAfterMark(const QString& receiver, const std::function<void(Target&, const QList<Sync>&)>& then);
    // Hands `read` (the outbox after the receiver's mark, being read or read
    // already) to `then` as readAfterMark does.
    void takeRead(const QString& receiver, const QFuture<QList<Sync>>& read,
                  const std::function<void(Target&, const QList<Sync>&)>& then);
    // The outbox rows after `after` of the tables shared with receivers, on the pool.
    QFuture<QList<Sync>> rowsAfter(qint64 after) const;
    // Hands the result of work on the store to `then` with the receiver's state,
    // unless the receiver has moved on meanwhile; a failure is storeFailed.
    template <class T>
    void fromStore(const QString& receiver, quint64 generation, const QFuture<T>& work,
                   std::function<void(Target&, const T&)> then);
    // A batch of announced rows was answered: the mark moves over the leading
    // rows of `rows` (the outbox after the mark) that the batch carried.
    void deliveredAnnounced(const QString& receiver, Target& target, const QList<Sync>& rows);
    // The receiver holds every row up to `lastId`: the mark moves on.
    void delivered(const QString& receiver, qint64 lastId);
    // Reading the store for the receiver failed: it is tried again later.
    void storeFailed(const QString& receiver, quint64 generation, const AppException& error);
    void sendHeld(const QString& receiver, Target& target);
    Target& target(const QString& receiver);
    // Whether the outbox row hands on the receiver's own data (it holds it).
    static bool holds(const QString& receiver, const Sync& row) { return row.origin == receiver; }

    void forgetUnseen();

    Send send;
    int retryMs = 5000;
    int resendMs = 0;
    int markDays = 0;
    QTimer* markExpiry = nullptr;
    int batchRows = DefaultBatchRows;
    QHash<QString, Target> targets;
    QList<QFuture<void>> writes;
};
