#include "services/syncdb/syncdatareceiver.h"

#include "appcore/appenv.h"
#include "devices/shared/continuation.h"
#include "exceptions/appexception.h"
#include "services/syncdb/peerdeliveryrepo.h"
#include "services/syncdb/shared/heldchanges.h"
#include "utils/logmessage.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPromise>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent>

#include <memory>
#include <optional>

namespace {

// Batches whose outcome is kept for a repeat.
constexpr int KeptOutcomes = 4096;

QString refusedDataMessage()
{
    return QCoreApplication::translate("SyncDataReceiver", "Данные не приняты");
}

} // namespace

SyncDataReceiver::SyncDataReceiver(AppEnv* env, LogicService* logic, QObject* parent)
    : QObject(parent), entitiesUpdater(env, logic)
{
    connect(&entitiesUpdater, &EntitiesUpdater::updateEnvEntity, this, &SyncDataReceiver::updateEnvEntity);
    connect(&entitiesUpdater, &EntitiesUpdater::generalShiftOpen, this, &SyncDataReceiver::generalShiftOpen);
    connect(&entitiesUpdater, &EntitiesUpdater::generealShiftClose, this, &SyncDataReceiver::generealShiftClose);
    if (env) {
        // Noted inside the writer's transaction: the field versions are in the
        // store with the change, before any other terminal's change of that
        // row can be read against it.
        ownNotes->updater = &entitiesUpdater;
        connect(
            &env->syncModel, &SyncModel::ownChanges, this,
            [notes = ownNotes](const QList<Sync>& rows) {
                QMutexLocker lock(&notes->mutex);
                if (notes->updater)
                    notes->updater->noteOwn(rows);
            },
            Qt::DirectConnection);
    }
}

SyncDataReceiver::~SyncDataReceiver()
{
    {
        QMutexLocker lock(&ownNotes->mutex);
        ownNotes->updater = nullptr;
    }
    for (QFuture<void>& write : positionWrites)
        write.waitForFinished();
}

QFuture<qint64> SyncDataReceiver::positionOf(const QString& sender)
{
    return QtConcurrent::run(QThreadPool::globalInstance(), [sender]() -> qint64 {
        try {
            return PeerDeliveryRepo::received(sender);
        } catch (const AppException& error) {
            VL_LOG_CRITICAL("[SYNCDB] op=position status=error from=", sender, " msg=", error.message(),
                            " desc=", error.description());
            return -1;
        }
    });
}

void SyncDataReceiver::notePosition(const Job& job)
{
    if (job.from.isEmpty() || job.upTo < 0)
        return;
    positionWrites.removeIf([](const QFuture<void>& write) { return write.isFinished(); });
    positionWrites << QtConcurrent::run(QThreadPool::globalInstance(), [from = job.from, upTo = job.upTo] {
        try {
            PeerDeliveryRepo::noteReceived(from, upTo);
        } catch (const AppException& error) {
            // The position lags: at worst rows come again.
            VL_LOG_CRITICAL("[SYNCDB] op=position status=error from=", from, " msg=", error.message(),
                            " desc=", error.description());
        }
    });
}

void SyncDataReceiver::setMasterMode(bool on)
{
    if (on == masterMode)
        return;
    masterMode = on;
    // A master hands what it takes from the others on to the cloud.
    entitiesUpdater.setHandOver(on);
    if (on)
        connect(&entitiesUpdater, &EntitiesUpdater::needBackSync, this, &SyncDataReceiver::needBackSync,
                Qt::UniqueConnection);
    else
        disconnect(&entitiesUpdater, &EntitiesUpdater::needBackSync, this, &SyncDataReceiver::needBackSync);
}

QString SyncDataReceiver::refusalOf(const QJsonValue& data)
{
    if (data.isUndefined() || data.isNull())
        return {};
    if (!data.isObject())
        return QStringLiteral("the data is not an object");
    static const QStringList synced = EntitiesUpdater::syncedTables();
    const QJsonObject tables = data.toObject();
    QStringList refusedTables;
    for (auto it = tables.constBegin(); it != tables.constEnd(); ++it) {
        if (!synced.contains(it.key())) {
            refusedTables << it.key();
            continue;
        }
        if (!it.value().isArray())
            return QStringLiteral("the records of %1 are not an array").arg(it.key());
        for (const QJsonValue& record : it.value().toArray()) {
            if (!record.isObject())
                return QStringLiteral("a record of %1 is not an object").arg(it.key());
        }
    }
    if (!refusedTables.isEmpty())
        return QStringLiteral("tables not taken from another device: %1").arg(refusedTables.join(QStringLiteral(", ")));
    return {};
}

bool SyncDataReceiver::seen(const QString& messageId) const
{
    return !messageId.isEmpty() && outcomes.contains(messageId);
}

void SyncDataReceiver::remember(const QString& messageId, const QFuture<Outcome>& outcome)
{
    if (messageId.isEmpty())
        return;
    while (outcomeOrder.size() >= KeptOutcomes)
        outcomes.remove(outcomeOrder.dequeue());
    outcomes.insert(messageId, outcome);
    outcomeOrder.enqueue(messageId);
}

QFuture<SyncDataReceiver::Outcome> SyncDataReceiver::receive(const QString& messageId, const QJsonValue& data,
                                                             const QString& from, qint64 upTo)
{
    if (seen(messageId)) {
        VL_LOG_DEBUG("[SYNCDB] op=sync status=duplicate message=", messageId);
        const QFuture<Outcome> known = outcomes.value(messageId);
        if (known.isFinished())
            return known;
        // A copy sent again while the first is being written ends with it,
        // under a future of its own: each caller hangs its own step on it.
        // A device that keeps sending it meanwhile does not grow the list
        // beyond MaxCopiesWaiting copies: a copy beyond is a failure at once
        // (not refused: the sender keeps the rows and sends them again, by
        // when the first copy's outcome is there). Nothing is lost by it: the
        // first copy carries the same batch and is written.
        QList<std::shared_ptr<QPromise<Outcome>>>& waiting = followers[messageId];
        if (waiting.size() >= MaxCopiesWaiting) {
            VL_LOG_WARNING("[SYNCDB] op=sync status=busy reason=\"copies waiting\" message=", messageId);
            Outcome outcome;
            outcome.ok = false;
            outcome.message = QCoreApplication::translate("SyncDataReceiver", "Изменения ещё записываются");
            outcome.description = QStringLiteral("the batch is being written: send it again later");
            return QtFuture::makeReadyFuture(outcome);
        }
        auto follower = std::make_shared<QPromise<Outcome>>();
        follower->start();
        waiting << follower;
        return follower->future();
    }

    const QString refusal = refusalOf(data);
    if (!refusal.isEmpty()) {
        VL_LOG_WARNING("[SYNCDB] op=sync status=refused message=", messageId, " reason=", refusal);
        Outcome outcome;
        outcome.ok = false;
        outcome.refused = true;
        outcome.message = refusedDataMessage();
        outcome.description = refusal;
        // A refusal is not remembered: the same id with other content is judged anew.
        return QtFuture::makeReadyFuture(outcome);
    }

    // Batches are written one after the other, in the order they came: a
    // record is compared with everything written before it.
    auto promise = std::make_shared<QPromise<Outcome>>();
    QFuture<Outcome> result = promise->future();
    promise->start();
    remember(messageId, result);
    queue.enqueue(Job{messageId, data.toObject(), from, promise, upTo});
    if (!writing)
        writeNext();
    return result;
}

void SyncDataReceiver::writeNext()
{
    // Batches with nothing fresh are answered here, one after the other (a
    // loop, not a call per batch: a sender may queue any number of them);
    // the first batch with records to write goes to the store and brings the
    // next one when it is written.
    writing = true;
    while (!queue.isEmpty()) {
        if (writeOne(queue.dequeue()))
            return;
    }
    writing = false;
    emit drained();
}

void SyncDataReceiver::settle(const QString& messageId, QPromise<Outcome>& promise, const Outcome& outcome)
{
    promise.addResult(outcome);
    promise.finish();
    for (const std::shared_ptr<QPromise<Outcome>>& follower : followers.take(messageId)) {
        follower->addResult(outcome);
        follower->finish();
    }
}

bool SyncDataReceiver::writeOne(const Job& job)
{
    // Every record goes to the store: what it holds already (an echo of this
    // terminal's own change, a relay, an older form that comes late) changes
    // nothing there, field by field (EntitiesUpdater, ChangeMerge).
    QJsonObject fresh;
    for (auto it = job.data.constBegin(); it != job.data.constEnd(); ++it) {
        if (!it.value().toArray().isEmpty())
            fresh.insert(it.key(), it.value());
    }

    const QString messageId = job.messageId;
    const std::shared_ptr<QPromise<Outcome>> promise = job.promise;
    if (fresh.isEmpty()) {
        notePosition(job);
        settle(messageId, *promise, Outcome());
        emit applied(messageId, 0);
        return false;
    }

    vl::onFinished(entitiesUpdater.update(fresh, job.from), this,
                 [this, job, promise, messageId](QFuture<int> done) {
        Outcome outcome;
        try {
            const int count = done.result();
            m_appliedRecords += count;
            outcome.applied = count;
            notePosition(job);
        } catch (const AppException& error) {
            VL_LOG_CRITICAL("[SYNCDB] op=sync status=error message=", messageId, " msg=", error.message(),
                            " desc=", error.description());
            // A failed batch may be sent again and must then be written.
            outcomes.remove(messageId);
            outcome.ok = false;
            outcome.message = error.message();
            outcome.description = error.description();
        } catch (...) {
            outcomes.remove(messageId);
            outcome.ok = false;
            outcome.message = QCoreApplication::translate("SyncDataReceiver", "Не удалось записать изменения");
        }
        settle(messageId, *promise, outcome);
        if (outcome.ok)
            emit applied(messageId, outcome.applied);
        writeNext();
    });
    return true;
}
