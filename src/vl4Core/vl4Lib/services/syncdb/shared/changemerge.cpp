#include "services/syncdb/shared/changemerge.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

const QLatin1String UuidKey("uuid");
const QLatin1String UpdatedAtKey("updated_at");
const QLatin1String UpdatedByKey("updated_by");

// The order of kinds in which the greater value holds.
int kindRank(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return 0;
    case QJsonValue::Bool:
        return 1;
    case QJsonValue::Double:
        return 2;
    case QJsonValue::String:
        return 3;
    case QJsonValue::Array:
        return 4;
    case QJsonValue::Object:
        return 5;
    }
    return 0;
}

QByteArray compactText(const QJsonValue& value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

} // namespace

qint64 RowVersions::versionOf(const QString& field, qint64 storedTime) const
{
    const auto found = fields.constFind(field);
    if (found != fields.constEnd())
        return found->version;
    // A field no noted change wrote: as old as the row before the first one
    // (without it, as the row: the row-level rule).
    return base.value_or(storedTime);
}

qint64 RowVersions::newest(qint64 storedTime) const
{
    if (isEmpty())
        return storedTime;
    qint64 result = qMax(base.value_or(0), rowTime.value_or(0));
    for (const FieldVersion& field : fields)
        result = qMax(result, field.version);
    return result;
}

bool ChangeMerge::isField(const QString& key)
{
    return key != UuidKey && key != UpdatedAtKey && key != UpdatedByKey;
}

bool ChangeMerge::winsTie(const QJsonValue& theirs, const QJsonValue& ours)
{
    const int rankTheirs = kindRank(theirs);
    const int rankOurs = kindRank(ours);
    if (rankTheirs != rankOurs)
        return rankTheirs > rankOurs;
    switch (theirs.type()) {
    case QJsonValue::Bool:
        return theirs.toBool() && !ours.toBool();
    case QJsonValue::Double:
        return theirs.toDouble() > ours.toDouble();
    case QJsonValue::String:
        return theirs.toString().compare(ours.toString()) > 0;
    case QJsonValue::Array:
    case QJsonValue::Object:
        return compactText(theirs) > compactText(ours);
    default:
        return false;
    }
}

ChangeMerge::Decision ChangeMerge::merge(const Stored& stored, const Change& change, qint64 now)
{
    Decision decision;
    const qint64 t = change.updatedAt;
    if (!stored.exists()) {
        // A new row: taken as it came, every field written at its time.
        for (auto it = change.row.constBegin(); it != change.row.constEnd(); ++it) {
            if (it.key() != UuidKey && it.key() != UpdatedAtKey)
                decision.write.insert(it.key(), it.value());
        }
        decision.updatedAt = t;
        decision.base = t;
        decision.writes = true;
        return decision;
    }

    // Notes of another time than the stored row's (a writer that notes
    // nothing wrote it since, the cloud's pull): the row-level rule.
    const RowVersions versions = stored.versions.currentFor(stored.updatedAt) ? stored.versions : RowVersions();
    QJsonObject changed; // fields taken whose value differs from the stored one
    QJsonObject older;   // those of them older than the stored row
    qint64 newest = 0;   // the newest time among the fields taken (values held already included)
    for (auto it = change.row.constBegin(); it != change.row.constEnd(); ++it) {
        const QString& field = it.key();
        // A key the stored row lacks is no field of the record.
        if (!isField(field) || !stored.row.contains(field))
            continue;
        const QJsonValue& theirs = it.value();
        const QJsonValue ours = stored.row.value(field);
        const qint64 version = versions.versionOf(field, stored.updatedAt);
        const qint64 time = change.timeOf(field);
        // Newer than the field, or of its second with the value that holds
        // (the same value of the same second changes nothing).
        const bool taken = time > version || (time == version && theirs != ours && winsTie(theirs, ours));
        if (!taken) {
            decision.kept << field;
            continue;
        }
        decision.noted.insert(field, FieldVersion{time, change.from, theirs, {}, false});
        newest = qMax(newest, time);
        if (theirs == ours)
            continue;
        changed.insert(field, theirs);
        if (time < stored.updatedAt)
            older.insert(field, theirs);
    }
    decision.write = changed;
    if (changed.isEmpty()) {
        // Values held already (another terminal's merged row sent again, the
        // same value set on two terminals): no field changes, but a change
        // newer than the row moves its time there, as every other store that
        // takes it does, so that the stores end with the same row.
        decision.updatedAt = qMax(stored.updatedAt, newest);
        decision.writes = decision.updatedAt != stored.updatedAt;
        return decision;
    }
    decision.writes = true;
    if (!older.isEmpty()) {
        // Older than the stored row: those who keep the row-level rule would
        // leave it out. Written, and sent on, as this store's change of now.
        decision.updatedAt = freshTime(stored.updatedAt, now);
        // Noted with the time they go out with, as every store that takes
        // them notes them: a later change of such a field is then weighed
        // alike everywhere.
        for (auto it = older.constBegin(); it != older.constEnd(); ++it)
            decision.noted[it.key()].version = decision.updatedAt;
        decision.resend = older;
        decision.resend.insert(UuidKey, stored.row.value(UuidKey));
        decision.resend.insert(UpdatedAtKey, decision.updatedAt);
        if (stored.row.contains(UpdatedByKey))
            decision.resend.insert(UpdatedByKey, stored.row.value(UpdatedByKey));
    } else {
        decision.updatedAt = qMax(stored.updatedAt, newest);
        const QJsonValue by = change.row.value(UpdatedByKey);
        if (!by.isUndefined() && stored.row.contains(UpdatedByKey))
            decision.write.insert(UpdatedByKey, by);
    }
    return decision;
}

QList<ChangeMerge::Change> ChangeMerge::collapse(const QJsonArray& rows, const QString& from,
                                                 const std::function<qint64(const QJsonObject&)>& timeOf,
                                                 const std::function<QString(const QJsonObject&)>& keyOf)
{
    QList<Change> changes;
    QHash<QString, qsizetype> at;
    for (const QJsonValue& element : rows) {
        const QJsonObject form = element.toObject();
        const qint64 time = timeOf(form);
        const QString key = keyOf(form);
        const auto found = at.constFind(key);
        if (found == at.constEnd()) {
            at.insert(key, changes.size());
            changes << Change{form, time, from, {}};
            for (auto it = form.constBegin(); it != form.constEnd(); ++it) {
                if (isField(it.key()))
                    changes.last().times.insert(it.key(), time);
            }
            continue;
        }
        Change& change = changes[found.value()];
        for (auto it = form.constBegin(); it != form.constEnd(); ++it) {
            if (!isField(it.key()))
                continue;
            const bool present = change.row.contains(it.key());
            const qint64 held = change.times.value(it.key());
            if (present && (time < held || (time == held && !winsTie(it.value(), change.row.value(it.key())))))
                continue;
            change.row.insert(it.key(), it.value());
            change.times.insert(it.key(), time);
        }
        if (time > change.updatedAt) {
            change.updatedAt = time;
            change.row.insert(UpdatedAtKey, form.value(UpdatedAtKey));
            if (form.contains(UpdatedByKey))
                change.row.insert(UpdatedByKey, form.value(UpdatedByKey));
        }
    }
    // A field of the newest form needs no time of its own.
    for (Change& change : changes) {
        change.times.removeIf([&change](const QHash<QString, qint64>::iterator it) {
            return it.value() == change.updatedAt;
        });
    }
    return changes;
}

ChangeMerge::Own ChangeMerge::own(const RowVersions& versions, const QJsonObject& change, const QString& outbox,
                                  qint64 now)
{
    Own result;
    const qint64 t = change.value(UpdatedAtKey).toInteger();
    if (versions.isEmpty()) {
        // A new row (or one no change was noted for before): every field of
        // it is of this time.
        result.base = t;
        return result;
    }
    // Older than the row as the others hold it (their clock runs ahead): the
    // row-level rule would leave the whole change set out. Sent again with
    // the row's time (they take a change of their row's second), not past it.
    const qint64 newest = versions.newest(t);
    QJsonObject again;
    qint64 at = newest;
    for (auto it = change.constBegin(); it != change.constEnd(); ++it) {
        const QString& field = it.key();
        if (!isField(field))
            continue;
        const auto before = versions.fields.constFind(field);
        const bool known = before != versions.fields.constEnd();
        const bool losesTie =
            known && before->version == t && before->value != it.value() && winsTie(before->value, it.value());
        if (losesTie && !before->origin.isEmpty()) {
            // Another terminal's value of that second holds here as there.
            result.restore.insert(field, before->value);
            continue;
        }
        result.noted.insert(field, FieldVersion{t, QString(), it.value(), outbox, false});
        if (losesTie) {
            // This terminal's own earlier value of the second (a flow, or a
            // cook, changing the field twice within it): the later change
            // holds, and goes out again one second later to hold everywhere.
            again.insert(field, it.value());
            at = qMax(at, t + 1);
            continue;
        }
        if (t >= newest)
            continue;
        again.insert(field, it.value());
        // The field's own value of the row's second, which would win the tie.
        if (known && before->version == newest && before->value != it.value() && winsTie(before->value, it.value()))
            at = qMax(at, newest + 1);
    }
    if (again.isEmpty())
        return result;
    result.resendAt = freshTime(at, now);
    for (auto it = again.constBegin(); it != again.constEnd(); ++it)
        result.noted[it.key()].version = result.resendAt;
    result.resend = again;
    result.resend.insert(UuidKey, change.value(UuidKey));
    result.resend.insert(UpdatedAtKey, result.resendAt);
    return result;
}
