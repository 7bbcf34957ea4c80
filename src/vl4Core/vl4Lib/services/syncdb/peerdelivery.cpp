#include "services/syncdb/peerdelivery.h"

#include "devices/shared/continuation.h"
#include "exceptions/appexception.h"
#include "services/syncdb/peerdeliveryrepo.h"
#include "services/syncdb/shared/entitiesupdater.h"
#include "utils/logmessage.h"

#include <QJsonArray>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>
#include <QtConcurrent>

#include <optional>


PeerDelivery::PeerDelivery(Send send, QObject* parent) : QObject(parent), send(std::move(send)) {}

PeerDelivery::~PeerDelivery()
{
    // Marks written on the pool land before the object goes.
    for (QFuture<void>& write : writes)
        write.waitForFinished();
}

QJsonObject PeerDelivery::dataOf(const QList<Sync>& rows)
{
    QJsonObject data;
    for (const Sync& row : rows) {
        QJsonObject body = row.bodyObject();
        body.insert(QStringLiteral("updated_by"), row.updated_by);
        QJsonArray records = data.value(row.name).toArray();
        records.append(body);
        data.insert(row.name, records);
    }
    return data;
}

PeerDelivery::Target& PeerDelivery::target(const QString& receiver)
{
    auto it = targets.find(receiver);
    if (it == targets.end()) {
        it = targets.insert(receiver, Target());
        QTimer* retry = new QTimer(this);
        retry->setSingleShot(true);
        connect(retry, &QTimer::timeout, this, [this, receiver] { pump(receiver); });
        it->retry = retry;
        QTimer* resend = new QTimer(this);
        resend->setSingleShot(true);
        connect(resend, &QTimer::timeout, this, [this, receiver] {
            const auto found = targets.find(receiver);
            if (found == targets.end() || !found->up || !found->awaiting || found->batchId.isEmpty())
                return;
            VL_LOG_WARNING("[SYNCDB] op=deliver status=resend receiver=", receiver, " batch=", found->batchId);
            found->awaiting = false;
            sendHeld(receiver, *found);
        });
        it->resend = resend;
    }
    return *it;
}

int PeerDelivery::awaitingCount() const
{
    int count = 0;
    for (const Target& t : targets)
        count += t.awaiting ? 1 : 0;
    return count;
}

bool PeerDelivery::isCaughtUp(const QString& receiver) const
{
    const auto it = targets.constFind(receiver);
    return it != targets.constEnd() && it->mark >= 0 && it->caughtUp && !it->awaiting && !it->reading
        && !it->loading && it->batchId.isEmpty();
}

void PeerDelivery::receiverUp(const QString& receiver)
{
    Target& t = target(receiver);
    t.up = true;
    t.awaiting = false;
    pump(receiver);
}

PeerDelivery::Span PeerDelivery::span(const QString& receiver) const
{
    const auto it = targets.constFind(receiver);
    if (it == targets.constEnd() || it->batchId.isEmpty())
        return {};
    return Span{it->mark, it->lastId};
}

void PeerDelivery::receiverAt(const QString& receiver, qint64 position)
{
    Target& t = target(receiver);
    if (t.mark >= 0 && t.mark == position && t.placeAt < 0 && !t.loading) {
        // It holds what its mark says: what was read or sent from there
        // stands (a batch on its way goes again under its id, should the
        // link have lost it), and nothing it has goes to it in another batch.
        t.up = true;
        t.awaiting = false;
        t.resend->stop();
        pump(receiver);
        return;
    }
    // Whatever was read or sent from the old mark is dropped: its answer (or
    // its read) finds another batch, or another generation, and changes nothing.
    ++t.generation;
    t.up = true;
    t.awaiting = false;
    t.reading = false;
    t.dirty = false;
    t.caughtUp = false;
    t.batchId.clear();
    t.data = QJsonObject();
    t.batchUuids.clear();
    t.ahead = {};
    t.retry->stop();
    t.resend->stop();
    // Until the told position is stored, the mark is not known: a pump meanwhile
    // (new rows, another batch's answer) must not send from the old one.
    if (t.mark >= 0 && t.mark != position)
        VL_LOG_DEBUG("[SYNCDB] op=deliver status=position receiver=", receiver, " mark=", t.mark,
                     " position=", position);
    t.mark = -1;
    t.placeAt = position;
    t.loading = false;
    pump(receiver);
}

void PeerDelivery::setMarkLifetime(int days)
{
    markDays = days;
    if (days <= 0) {
        if (markExpiry)
            markExpiry->stop();
        return;
    }
    if (!markExpiry) {
        markExpiry = new QTimer(this);
        connect(markExpiry, &QTimer::timeout, this, &PeerDelivery::forgetUnseen);
    }
    markExpiry->start(24 * 60 * 60 * 1000);
    forgetUnseen();
}

void PeerDelivery::forgetUnseen()
{
    const int days = markDays;
    writes.removeIf([](const QFuture<void>& write) { return write.isFinished(); });
    writes << QtConcurrent::run(QThreadPool::globalInstance(), [days] {
        try {
            const int removed = PeerDeliveryRepo::forgetUnseen(days);
            if (removed > 0)
                VL_LOG_DEBUG("[SYNCDB] op=forget_marks removed=", removed, " days=", days);
        } catch (const AppException& error) {
            VL_LOG_CRITICAL("[SYNCDB] op=forget_marks status=error msg=", error.message(),
                            " desc=", error.description());
        }
    });
}

void PeerDelivery::receiverDown(const QString& receiver)
{
    // Receivers that went away without anything on its way to them are
    // forgotten beyond a number (their marks stay stored).
    int idle = 0;
    for (auto it = targets.begin(); it != targets.end();) {
        const bool forgettable = !it->up && !it->awaiting && !it->loading && !it->reading && it->batchId.isEmpty()
            && it.key() != receiver;
        if (forgettable && ++idle > MaxIdleTargets) {
            delete it->retry;
            delete it->resend;
            it = targets.erase(it);
        } else {
            ++it;
        }
    }
    const auto it = targets.find(receiver);
    if (it == targets.end())
        return;
    it->up = false;
    it->awaiting = false;
    it->retry->stop();
    it->resend->stop();
}

void PeerDelivery::clear()
{
    for (Target& t : targets) {
        delete t.retry;
        delete t.resend;
    }
    targets.clear();
}

void PeerDelivery::kick()
{
    const QStringList names = targets.keys();
    for (const QString& receiver : names)
        pump(receiver);
}

void PeerDelivery::offer(const QList<Sync>& rows)
{
    static const QStringList tables = EntitiesUpdater::syncedTables();
    QList<Sync> shared;
    for (const Sync& row : rows) {
        if (tables.contains(row.name) && !row.uuid.isEmpty())
            shared << row;
    }
    // The same records go to every receiver (but those it holds): their JSON
    // is made once, and the outbox after a mark is read once for the
    // receivers at that mark.
    std::optional<QJsonObject> data;
    QStringList sent;
    const QStringList names = targets.keys();
    for (const QString& receiver : names) {
        Target& t = targets[receiver];
        QSet<QString> ahead;
        for (const Sync& row : std::as_const(shared)) {
            if (t.sentAhead.remove(row.uuid))
                ahead.insert(row.uuid);
        }
        if (!t.up || !isCaughtUp(receiver) || t.retry->isActive() || shared.isEmpty()) {
            pump(receiver);
            continue;
        }
        // Caught up: what a read sent it ahead has been answered.
        QList<Sync> lacking;
        for (const Sync& row : std::as_const(shared)) {
            if (!holds(receiver, row) && !ahead.contains(row.uuid))
                lacking << row;
        }
        if (lacking.isEmpty()) {
            // Nothing it lacks: the mark moves over its own data once it is read.
            pump(receiver);
            continue;
        }
        // Nothing older waits for this receiver: the new rows go at once; which
        // outbox ids they have is found out once they are answered.
        t.batchId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        if (lacking.size() < shared.size()) {
            t.data = dataOf(lacking);
        } else {
            if (!data)
                data = dataOf(shared);
            t.data = *data;
        }
        t.lastId = -1;
        t.batchUuids.clear();
        for (const Sync& row : std::as_const(shared))
            t.batchUuids.insert(row.uuid);
        sendHeld(receiver, t);
        sent << receiver;
    }
    // Read once every batch is out, while they are on their way: starting a
    // read between two sends would hold up the later receivers.
    QHash<qint64, QFuture<QList<Sync>>> reads;
    for (const QString& receiver : std::as_const(sent)) {
        const auto found = targets.find(receiver);
        if (found == targets.end())
            continue;
        Target& t = *found;
        auto read = reads.find(t.mark);
        if (read == reads.end())
            read = reads.insert(t.mark, rowsAfter(t.mark));
        t.ahead = *read;
        t.aheadMark = t.mark;
    }
}

void PeerDelivery::sendHeld(const QString& receiver, Target& t)
{
    if (send && send(receiver, t.batchId, t.data)) {
        t.awaiting = true;
        if (resendMs > 0)
            t.resend->start(resendMs);
        emit batchSent(receiver, t.batchId, t.data);
    }
}

void PeerDelivery::pump(const QString& receiver)
{
    const auto it = targets.find(receiver);
    if (it == targets.end())
        return;
    Target& t = *it;
    if (!t.up || t.awaiting || t.retry->isActive())
        return;

    if (t.mark < 0) {
        if (t.loading)
            return;
        t.loading = true;
        const quint64 generation = ++t.generation;
        // A position the receiver told is stored (and is the mark); else the
        // stored mark is read. A failed write of a position is tried again.
        const qint64 placeAt = t.placeAt;
        fromStore<qint64>(receiver, generation,
                          QtConcurrent::run(QThreadPool::globalInstance(),
                                            [receiver, placeAt] {
                                                return placeAt >= 0 ? PeerDeliveryRepo::place(receiver, placeAt)
                                                                    : PeerDeliveryRepo::mark(receiver);
                                            }),
                          [this, receiver](Target& t, const qint64& mark) {
                              t.loading = false;
                              t.placeAt = -1;
                              t.mark = mark;
                              pump(receiver);
                          });
        return;
    }

    if (!t.batchId.isEmpty()) {
        // A batch being read out of the outbox has been answered (answered()):
        // sent again now, its second answer would find it gone and leave the
        // receiver waiting for good. The mark that read moves sends what follows.
        if (t.reading)
            t.dirty = true;
        else
            sendHeld(receiver, t);
        return;
    }
    if (t.reading) {
        t.dirty = true;
        return;
    }
    t.dirty = false;
    readAfterMark(receiver, [this, receiver](Target& t, const QList<Sync>& rows) {
        t.caughtUp = rows.size() < batchRows;
        if (rows.isEmpty()) {
            if (t.dirty)
                pump(receiver);
            return;
        }
        QList<Sync> lacking;
        for (const Sync& row : rows) {
            if (holds(receiver, row))
                continue;
            lacking << row;
            // Should the row be offered yet (it was read before it was
            // announced), it is not sent again then.
            t.sentAhead.insert(row.uuid);
            t.sentAheadOrder.enqueue(row.uuid);
        }
        while (t.sentAheadOrder.size() > MaxSentAhead)
            t.sentAhead.remove(t.sentAheadOrder.dequeue());
        if (lacking.isEmpty()) {
            // Only its own data handed on: passed over, nothing is sent.
            delivered(receiver, rows.last().id);
            return;
        }
        t.batchId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        t.data = dataOf(lacking);
        t.lastId = rows.last().id;
        t.batchUuids.clear();
        if (t.up)
            sendHeld(receiver, t);
    });
}

QFuture<QList<Sync>> PeerDelivery::rowsAfter(qint64 after) const
{
    const int limit = batchRows;
    return QtConcurrent::run(QThreadPool::globalInstance(), [after, limit] {
        static const QStringList tables = EntitiesUpdater::syncedTables();
        return PeerDeliveryRepo::rowsAfter(after, tables, limit);
    });
}

void PeerDelivery::readAfterMark(const QString& receiver, const std::function<void(Target&, const QList<Sync>&)>& then)
{
    takeRead(receiver, rowsAfter(targets[receiver].mark), then);
}

void PeerDelivery::takeRead(const QString& receiver, const QFuture<QList<Sync>>& read,
                            const std::function<void(Target&, const QList<Sync>&)>& then)
{
    Target& t = targets[receiver];
    t.reading = true;
    const quint64 generation = ++t.generation;
    fromStore<QList<Sync>>(receiver, generation, read, [then](Target& t, const QList<Sync>& rows) {
        t.reading = false;
        then(t, rows);
    });
}

template <class T>
void PeerDelivery::fromStore(const QString& receiver, quint64 generation, const QFuture<T>& work,
                             std::function<void(Target&, const T&)> then)
{
    auto take = [this, receiver, generation, then = std::move(then)](QFuture<T> done) {
        T value{};
        try {
            value = done.result();
        } catch (const AppException& error) {
            storeFailed(receiver, generation, error);
            return;
        }
        const auto found = targets.find(receiver);
        if (found == targets.end() || found->generation != generation)
            return;
        then(*found, value);
    };
    vl::onFinished(work, this, std::move(take));
}

void PeerDelivery::storeFailed(const QString& receiver, quint64 generation, const AppException& error)
{
    VL_LOG_CRITICAL("[SYNCDB] op=deliver status=error receiver=", receiver, " msg=", error.message(),
                    " desc=", error.description());
    const auto found = targets.find(receiver);
    if (found == targets.end() || found->generation != generation)
        return;
    found->loading = false;
    found->reading = false;
    found->retry->start(retryMs);
}

void PeerDelivery::answered(const QString& receiver, const QString& batchId, bool ok, bool refused)
{
    const auto it = targets.find(receiver);
    if (it == targets.end() || batchId.isEmpty() || it->batchId != batchId)
        return;
    Target& t = *it;
    t.awaiting = false;
    t.resend->stop();
    if (!ok && !refused) {
        VL_LOG_WARNING("[SYNCDB] op=deliver status=retry receiver=", receiver, " batch=", batchId);
        t.retry->start(retryMs);
        return;
    }
    if (refused)
        VL_LOG_CRITICAL("[SYNCDB] op=deliver status=refused receiver=", receiver, " batch=", batchId,
                        " last-id=", t.lastId);
    if (t.lastId >= 0) {
        delivered(receiver, t.lastId);
        return;
    }
    // A batch sent straight from the outbox's announcement: the mark moves over
    // the leading rows after it that the batch carried, and stops at the first
    // row it did not carry (that one follows in the next batch). Rows stored
    // since the batch went out come after all of them: the read made then
    // tells as much as one made now.
    QFuture<QList<Sync>> read = std::exchange(t.ahead, {});
    if (!read.isValid() || t.aheadMark != t.mark)
        read = rowsAfter(t.mark);
    // That read has mostly ended while the batch was on its way: its rows are
    // taken here and now, without a turn of the event loop.
    if (read.isFinished() && !read.isCanceled()) {
        try {
            const QList<Sync> rows = read.result();
            deliveredAnnounced(receiver, t, rows);
            return;
        } catch (const AppException&) {
            // Reported as any failed read of the store is, below.
        }
    }
    takeRead(receiver, read,
             [this, receiver](Target& t, const QList<Sync>& rows) { deliveredAnnounced(receiver, t, rows); });
}

void PeerDelivery::deliveredAnnounced(const QString& receiver, Target& t, const QList<Sync>& rows)
{
    qint64 lastId = t.mark;
    qsizetype carried = 0;
    for (const Sync& row : rows) {
        if (!t.batchUuids.contains(row.uuid) && !holds(receiver, row))
            break;
        lastId = row.id;
        ++carried;
    }
    t.caughtUp = carried == rows.size() && rows.size() < batchRows;
    delivered(receiver, lastId);
}

void PeerDelivery::delivered(const QString& receiver, qint64 lastId)
{
    Target& t = targets[receiver];
    t.mark = qMax(t.mark, lastId);
    t.batchId.clear();
    t.data = QJsonObject();
    t.batchUuids.clear();
    t.ahead = {};
    const qint64 mark = t.mark;
    // The mark is kept in memory from here on; its stored copy (what a restart
    // starts from: at worst a batch is sent again) is written on the pool.
    emit batchDelivered(receiver, mark);
    writes.removeIf([](const QFuture<void>& write) { return write.isFinished(); });
    writes << QtConcurrent::run(QThreadPool::globalInstance(), [receiver, lastId] {
        try {
            PeerDeliveryRepo::advance(receiver, lastId);
        } catch (const AppException& error) {
            VL_LOG_CRITICAL("[SYNCDB] op=deliver status=error receiver=", receiver, " msg=", error.message(),
                            " desc=", error.description());
        }
    });
    pump(receiver);
}
