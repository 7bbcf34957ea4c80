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

// Batches whose outcome is kept for a repeat, and record forms remembered.
constexpr int KeptOutcomes = 4096;
constexpr int KnownRecords = 50000;

QString refusedDataMessage()
{
    return QCoreApplication::translate("SyncDataReceiver", "Данные не приняты");
}

} // namespace

SyncDataReceiver::SyncDataReceiver(AppEnv* env, LogicService* logic, QObject* parent)
    : QObject(parent), entitiesUpdater(env, logic), knownRecords(KnownRecords), ownRecords(KnownRecords)
{
    connect(&entitiesUpdater, &EntitiesUpdater::updateEnvEntity, this, &SyncDataReceiver::updateEnvEntity);
    connect(&entitiesUpdater, &EntitiesUpdater::generalShiftOpen, this, &SyncDataReceiver::generalShiftOpen);
    connect(&entitiesUpdater, &EntitiesUpdater::generealShiftClose, this, &SyncDataReceiver::generealShiftClose);
    if (env) {
        // Noted while the writer's transaction still holds the store: a
        // change of the same second from another device, written after the
        // commit, is settled against them (on this object's thread they would
        // come a turn of its event loop later, possibly after that change).
        ownNotes->updater = &entitiesUpdater;
        connect(
            &env->syncModel, &SyncModel::ownChanges, this,
            [notes = ownNotes](const QList<Sync>& rows) {
                QMutexLocker lock(&notes->mutex);
                if (notes->updater)
                    notes->updater->noteOwn(ownChangesOf(rows));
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

QByteArray SyncDataReceiver::fingerprint(const QString& table, const QJsonObject& record)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(table.toUtf8());
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(QJsonDocument(record).toJson(QJsonDocument::Compact));
    return hash.result();
}

QByteArray SyncDataReceiver::recordKey(const QString& table, const QJsonObject& record)
{
    const QJsonValue uuid = record.value(QLatin1String("uuid"));
    const QString text = uuid.isString() ? uuid.toString() : uuid.toVariant().toString();
    if (text.isEmpty())
        return {};
    return table.toUtf8() + '\0' + text.toUtf8();
}

bool SyncDataReceiver::passedOver(const Print& record, const QString& from) const
{
    if (ownRecords.contains(record.print))
        return true; // this device's own form, come back
    const auto current = record.key.isEmpty() ? held.constEnd() : held.constFind(record.key);
    if (current != held.constEnd() && current->print == record.print)
        return true; // the store holds exactly this form
    if (!knownRecords.contains(record.print))
        return false;
    // A form seen before: an echo or a late relay of a form that has been
    // replaced since, unless the replacing form came from this same sender,
    // whose batches come in its own order.
    return current == held.constEnd() || from.isEmpty() || current->from != from;
}

void SyncDataReceiver::hold(const Print& record, const QString& from)
{
    knownRecords.insert(record.print);
    if (record.key.isEmpty())
        return;
    const quint64 serial = ++heldSerial;
    held.insert(record.key, Held{record.print, from, serial});
    heldOrder.enqueue({record.key, serial});
    while (heldOrder.size() > KnownRecords) {
        const QPair<QByteArray, quint64> oldest = heldOrder.dequeue();
        const auto it = held.find(oldest.first);
        if (it != held.end() && it->serial == oldest.second)
            held.erase(it);
    }
}

void SyncDataReceiver::rememberSent(const QJsonObject& data)
{
    entitiesUpdater.noteSent(data);
    for (auto it = data.constBegin(); it != data.constEnd(); ++it) {
        for (const QJsonValue& value : it.value().toArray()) {
            const QJsonObject record = value.toObject();
            const Print print{recordKey(it.key(), record), fingerprint(it.key(), record)};
            ownRecords.insert(print.print);
            hold(print, QString());
        }
    }
}

QJsonObject SyncDataReceiver::ownChangesOf(const QList<Sync>& rows)
{
    // Only the tables the other terminals' changes are merged into: a row of
    // another (a fiscal journal row, written at every sale) is settled by no
    // same-second rule, and noting it would cost its parse on the writer's
    // thread and push the rows that are settled out of the bounded record.
    static const QSet<QString> merged = [] {
        const QStringList tables = EntitiesUpdater::syncedTables();
        return QSet<QString>(tables.cbegin(), tables.cend());
    }();
    QHash<QString, QJsonArray> tables;
    for (const Sync& row : rows) {
        if (merged.contains(row.name))
            tables[row.name].append(row.body.isEmpty() ? row.bodyObject() : row.body);
    }
    QJsonObject data;
    for (auto it = tables.constBegin(); it != tables.constEnd(); ++it)
        data.insert(it.key(), it.value());
    return data;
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
    // Pass over the records this device already has in exactly this form. The
    // forms of one record in a batch are written together (the newest over the
    // others; "last" below): when that one is passed over, so are the others,
    // unless it is this device's own form come back (see below).
    QJsonObject fresh;
    QList<Print> prints; // the last form of each record taken, and those without a key
    QList<QByteArray> earlier; // the earlier forms taken with a last one
    int count = 0;
    for (auto it = job.data.constBegin(); it != job.data.constEnd(); ++it) {
        const QJsonArray rows = it.value().toArray();
        QList<Print> forms;
        QHash<QByteArray, qsizetype> last;
        // The form that wins when they are written together: the newest
        // (the later of two of the same second), as EntitiesUpdater merges them.
        QHash<QByteArray, qint64> newest;
        for (const QJsonValue& value : rows) {
            const QJsonObject record = value.toObject();
            forms << Print{recordKey(it.key(), record), fingerprint(it.key(), record)};
            const QByteArray& key = forms.last().key;
            if (key.isEmpty())
                continue;
            const qint64 updatedAt = HeldChanges::updatedAt(record);
            const auto known = newest.constFind(key);
            if (known == newest.constEnd() || updatedAt >= known.value()) {
                newest.insert(key, updatedAt);
                last.insert(key, forms.size() - 1);
            }
        }
        // A form passed over (the one the store holds, say) is newer than the
        // forms of the record that come before it (by "updated_at", then in
        // the batch's order, as they are merged), which are passed over too.
        // Taken without it, they would be merged into one change with the
        // forms after it and put back what it replaced (an item's older
        // comment, taken with its later status).
        //
        // This device's own form that comes back (a master took it and hands
        // it on after a change of its own) replaced only what it names: the
        // forms before it lose those fields and keep the others, which are
        // the sender's changes all the same (the master's comment, made in
        // the second of this device's status change, and sent with it).
        const auto order = [&rows](qsizetype i) {
            return QPair<qint64, qsizetype>{HeldChanges::updatedAt(rows.at(i).toObject()), i};
        };
        QHash<QByteArray, QPair<qint64, qsizetype>> passedUpTo;
        QHash<QByteArray, QList<qsizetype>> ownForms;
        for (qsizetype i = 0; i < forms.size(); ++i) {
            const Print& form = forms.at(i);
            if (form.key.isEmpty() || !passedOver(form, job.from))
                continue;
            if (ownRecords.contains(form.print)) {
                ownForms[form.key] << i;
                continue;
            }
            const auto known = passedUpTo.constFind(form.key);
            if (known == passedUpTo.constEnd() || known.value() < order(i))
                passedUpTo.insert(form.key, order(i));
        }
        const auto beforePassed = [&](qsizetype i) {
            const auto known = passedUpTo.constFind(forms.at(i).key);
            return known != passedUpTo.constEnd() && order(i) < known.value();
        };
        // The form without the fields of this device's own forms after it;
        // nothing when it is left with nothing to change.
        const auto withoutOwnFields = [&](qsizetype i) -> std::optional<QJsonObject> {
            QJsonObject row = rows.at(i).toObject();
            const auto own = ownForms.constFind(forms.at(i).key);
            if (own == ownForms.constEnd())
                return row;
            bool stripped = false;
            for (const qsizetype j : own.value()) {
                if (!(order(i) < order(j)))
                    continue;
                const QJsonObject ownRow = rows.at(j).toObject();
                for (auto field = ownRow.constBegin(); field != ownRow.constEnd(); ++field) {
                    if (field.key() != QLatin1String("uuid") && field.key() != QLatin1String("updated_at")
                        && row.contains(field.key())) {
                        row.remove(field.key());
                        stripped = true;
                    }
                }
            }
            if (!stripped)
                return row;
            for (auto field = row.constBegin(); field != row.constEnd(); ++field) {
                if (field.key() != QLatin1String("uuid") && field.key() != QLatin1String("updated_at")
                    && field.key() != QLatin1String("created_at"))
                    return row;
            }
            return std::nullopt;
        };
        QJsonArray records;
        QSet<QByteArray> taken;
        for (qsizetype i = 0; i < forms.size(); ++i) {
            const Print& form = forms.at(i);
            if (taken.contains(form.print))
                continue; // the same form twice in the batch
            const bool isLast = form.key.isEmpty() || last.value(form.key) == i;
            const Print& lastForm = isLast ? form : forms.at(last.value(form.key));
            if ((!isLast && passedOver(lastForm, job.from) && !ownRecords.contains(lastForm.print))
                || passedOver(form, job.from) || (!form.key.isEmpty() && beforePassed(i)))
                continue;
            const std::optional<QJsonObject> row = form.key.isEmpty() ? rows.at(i).toObject() : withoutOwnFields(i);
            if (!row)
                continue;
            taken.insert(form.print);
            if (isLast)
                prints << form;
            else
                earlier << form.print;
            records.append(*row);
        }
        if (!records.isEmpty()) {
            fresh.insert(it.key(), records);
            count += int(records.size());
        }
    }

    const QString messageId = job.messageId;
    const std::shared_ptr<QPromise<Outcome>> promise = job.promise;
    if (fresh.isEmpty()) {
        notePosition(job);
        settle(messageId, *promise, Outcome());
        emit applied(messageId, 0);
        return false;
    }

    const QString from = job.from;
    vl::onFinished(entitiesUpdater.update(fresh, from), this,
                 [this, job, promise, prints, earlier, count, messageId, from](QFuture<void> done) {
        Outcome outcome;
        try {
            done.waitForFinished();
            for (const QByteArray& print : earlier)
                knownRecords.insert(print);
            for (const Print& print : prints)
                hold(print, from);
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
