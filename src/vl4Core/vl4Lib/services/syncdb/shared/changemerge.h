#pragma once

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The rule that decides what of another terminal's change set a store takes,
// and what it must send again: last writer wins per field, not per row.
//
// Every field of a row has a version: the "updated_at" of the change set
// that last wrote it here (RowVersions; a field no noted change wrote has
// the row's time before its first noted change, the base; a row without any
// note has its stored "updated_at" in every field, the row-level rule). A
// received field is taken when its change set is newer than the field's
// version; of one second, the greater value holds (NULL lowest, then
// booleans, numbers by value, texts by their UTF-16 code units, arrays,
// objects by their compact text), whoever wrote it: the same on every
// terminal, whatever order the changes come in. An equal value changes
// nothing. The row's "updated_at" is the newest time of the change sets
// taken (a change set whose values are held already moves it too), so that
// stores that took the same change sets hold the same row, its time
// included. Two change sets that cross (a kitchen status on one terminal, a
// comment on another, before either has the other's) therefore both hold on
// both terminals.
//
// Peers of older versions and the cloud keep the row-level rule: an older
// change set than their stored row is left out whole. So:
// - a terminal that takes fields of a change set older than its stored row
//   writes them with a fresh "updated_at" (now, and not before the stored
//   one) and sends them again, once, as its own change of that time
//   (`resend`), their versions that time: the others take it as a newer
//   change. A terminal that already holds the values takes its time, and
//   sends nothing;
// - this terminal's own change is settled by the same rule (own()): against
//   another terminal's value of the field from the same second, the greater
//   value holds here too (written back when it is the one held before); a
//   second change of its own within one second that would lose that tie is
//   sent again one second later, so that the later one holds; a change
//   older than the row as the others hold it (another terminal's clock runs
//   ahead) is sent again with the row's time, so that it wins everywhere as
//   it did here. No time runs past the clock by more than that one second
//   (but where another clock ran ahead): a time ahead of the clock would
//   make a later change of another terminal lose;
// - an own change that the cloud passed over (its pull brings the row
//   without it) is written back and sent again, once (CloudReassert).
// Each change set is sent again at most once by each terminal, and only by
// a terminal that found it older than its row: a crossing of two change
// sets costs at most one more change set from each terminal that merged
// (and one from the author whose change the cloud passed over); nobody sends
// on what it received unchanged.
//
// Pure: no store, no clock (the caller passes `now`).
struct FieldVersion
{
    qint64 version = 0;
    QString origin; // the sender whose data wrote the field; empty: this terminal
    QJsonValue value; // the value written
    // This terminal's own writes only: the outbox row that carries it, and
    // whether the cloud showed it (or it was sent again once).
    QString outbox;
    bool settled = false;

    bool operator==(const FieldVersion& other) const = default;
};

struct RowVersions
{
    std::optional<qint64> base; // the row's time before its first noted change
    std::optional<qint64> rowTime; // the row's "updated_at" as its last writer noted it
    QHash<QString, FieldVersion> fields;

    bool isEmpty() const { return !base && !rowTime && fields.isEmpty(); }
    // Whether the notes are of the stored row (its last writer noted them).
    bool currentFor(qint64 updatedAt) const { return rowTime && *rowTime == updatedAt; }
    // A field's version; `storedTime`, the stored "updated_at", for a row without notes.
    qint64 versionOf(const QString& field, qint64 storedTime) const;
    // The newest version noted (the base and the row's time included); `storedTime` without notes.
    qint64 newest(qint64 storedTime) const;
};

class ChangeMerge
{
public:
    // The stored row in its record's JSON form (nothing stored: empty), its
    // "updated_at" and its field versions.
    struct Stored
    {
        QJsonObject row;
        qint64 updatedAt = 0;
        RowVersions versions;
        bool exists() const { return !row.isEmpty(); }
    };
    // A received change set: the fields it names (values in the record's JSON
    // form, to compare with the stored ones), its "updated_at" and sender.
    struct Change
    {
        QJsonObject row;
        qint64 updatedAt = 0;
        QString from;
        // A field's own time where it is older than `updatedAt` (the forms of
        // one row in one batch, collapse()).
        QHash<QString, qint64> times;
        qint64 timeOf(const QString& field) const { return times.value(field, updatedAt); }
    };
    // The forms of each row in one batch as one change set per row, in the
    // order rows first come: each field with its newest form's value (of one
    // second, the value that holds), and that form's time; the change set's
    // time is its newest form's. `timeOf` reads a form's "updated_at", `keyOf`
    // its row's key.
    static QList<Change> collapse(const QJsonArray& rows, const QString& from,
                                  const std::function<qint64(const QJsonObject&)>& timeOf,
                                  const std::function<QString(const QJsonObject&)>& keyOf);
    struct Decision
    {
        // Whether anything is written: the fields below, or the row's time
        // alone (values held already, of a change newer than the row).
        bool writes = false;
        // The fields to write over the stored row (all of the change set's
        // for a new row), without "uuid" and "updated_at".
        QJsonObject write;
        qint64 updatedAt = 0; // the row's "updated_at" to write with them
        // The versions the store notes for the fields taken (also for a
        // taken field whose value it had already): the change set's time,
        // or the time a field is sent again with.
        QHash<QString, FieldVersion> noted;
        // The change set to send again ("uuid", "updated_at" and the fields),
        // empty when none.
        QJsonObject resend;
        // The change set's fields not taken: the stored value held against
        // them, or was the same value of the same second.
        QStringList kept;
        // A new row: the base of its versions (every field written at its time).
        std::optional<qint64> base;
    };

    // What to do with a received change set over the stored row.
    static Decision merge(const Stored& stored, const Change& change, qint64 now);

    // What this terminal's own change set (written already; `versions`: the
    // row's versions before it) notes, and whether it must be sent again.
    struct Own
    {
        QHash<QString, FieldVersion> noted;
        std::optional<qint64> base; // a new row
        // Fields whose value of that second holds against this change (the
        // greater value, as on every other terminal): written back.
        QJsonObject restore;
        // The time the change set is sent again with (0: not sent again), and
        // the fields sent then.
        qint64 resendAt = 0;
        QJsonObject resend;
    };
    static Own own(const RowVersions& versions, const QJsonObject& change, const QString& outbox, qint64 now);

    // Whether `theirs` holds against `ours` written in the same second.
    static bool winsTie(const QJsonValue& theirs, const QJsonValue& ours);
    // The keys of a change set that are no field (the row's identity and time).
    static bool isField(const QString& key);
    // A time not before `after` nor before `now`: what is sent again with it
    // is taken by those who keep the row-level rule (a change of their row's
    // second included), and it runs ahead of the clock no further than the
    // row did.
    static qint64 freshTime(qint64 after, qint64 now) { return qMax(now, after); }
};
