#pragma once

#include "api/asyncsqlquery.h"
#include "devices/shared/continuation.h"
#include "exceptions/appexception.h"
#include "models/entitymodel.h"
#include "utils/loadorder.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QVariant>

#include <memory>

// One role of a list model: its number, its name (none for roles that only
// have a number) and how its value is taken from a record (none for roles
// that are declared but never carry a value).
template <class R>
struct ModelRole {
    int id;
    const char* name;
    QVariant (*value)(const R&);
};

// A role whose value is one field of the record; `Record` names the record
// type where the role table is written.
#define VL_FIELD_ROLE(id, name, field) \
    ModelRole<Record> { id, name, [](const Record& r) { return QVariant::fromValue(r.field); } }

// What makes one table model: its log tag, the file named in its log lines,
// its SELECT, its clean-up DELETE and its roles. Every model of a table is a
// RecordListModel over its record type with one such definition.
template <class R>
struct ModelDefinition {
    const char* tag;                       // "[MODEL][HALL]"
    const char* file;                      // "hallmodel.cpp"
    const char* loadSql;                   // run as it stands, no values
    const char* removeSql = nullptr;       // none: removeOldEntity does nothing
    bool namedRoles = true;                // false: the model keeps Qt's default role names
    QList<ModelRole<R>> roles;
    int (*key)(const R&) = nullptr;        // set: the model keeps an index key -> row (a later row wins)
    void (*arrange)(QList<R>&) = nullptr;  // set: reorders (or completes) the rows of a load before they are published
};

// The rows of one load, never changed once published.
template <class R>
struct RecordSnapshot {
    QList<R> rows;
    QHash<int, int> index;
};

// A list model over the records of one table.
//
// Threads: a load reads its rows on the thread that ran the query and
// publishes them there as a new immutable snapshot (under a lock), so the
// future of `update` finishes once the model holds the new rows (or those of
// a load asked for later that was published first), whether or not the
// model's own (GUI) thread is spinning. The views' copy is then
// swapped in on the model's thread inside one model reset (at once when the
// load finished there, queued otherwise). Lookups by key read the newest
// snapshot from any thread and always return one whole record of one load.
// rowCount, data and row lookups read the views' copy on the model's thread
// and the newest snapshot elsewhere.
template <class R>
class RecordListModel : public EntityModel
{
public:
    using Record = R;
    using Snapshot = RecordSnapshot<R>;
    using SnapshotPtr = std::shared_ptr<const Snapshot>;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Reloads the whole table; the argument is not used.
    VoidFuture update(const QString& uuid = QString()) override;
    // Runs the clean-up DELETE of the model; the argument is not used.
    VoidFuture removeOldEntity(int day = 0) override;

    // The newest rows, for any thread.
    SnapshotPtr snapshot() const;
    QList<R> rows() const { return snapshot()->rows; }

protected:
    RecordListModel(const ModelDefinition<R>& definition, QObject* parent);
    ~RecordListModel() override;

    const ModelDefinition<R>& definition() const { return m_definition; }

    // A copy of the first newest row that matches, or an empty record.
    template <class Pred>
    R findFirst(Pred pred) const;
    // A copy of the newest row that the key index names, or an empty record.
    R findByKey(int key) const;
    // A copy of the row as rowCount counts it on the calling thread, or an empty record.
    R recordAt(int row) const;

    // Changes the newest rows: `change` edits a copy of the row list under the
    // lock; the result is published like a load. The change is the model's
    // own (it puts in rows it has just written): a load asked for before it
    // may have read the store before that write and would undo it, so every
    // load not published yet is dropped and, where there was one, the model
    // loads again (update()), reading after the write.
    template <class Change>
    void modifyRows(Change change);

private:
    struct State {
        QMutex mutex;
        SnapshotPtr latest = std::make_shared<const Snapshot>();
        RecordListModel* owner = nullptr;
        LoadOrder loads;
    };

    static SnapshotPtr read(const ModelDefinition<R>& definition, QSqlQuery& query);
    static void reindex(const ModelDefinition<R>& definition, Snapshot& snapshot);
    // Publishes the rows of load `number`, unless a load asked for after it
    // was published first: loads run on threads of their own and may end in
    // another order than they were asked for, and the model never goes back
    // to rows older than it holds.
    static void publishLoad(const std::shared_ptr<State>& state, quint64 number, SnapshotPtr rows);
    // Replaces the newest rows with make(newest) under the lock, then brings
    // the views to them on the model's thread; a `make` that gives the newest
    // rows back changes nothing.
    template <class Make>
    static void publishWith(const std::shared_ptr<State>& state, Make make);
    void refreshView();
    SnapshotPtr current() const;

    const ModelDefinition<R>& m_definition;
    std::shared_ptr<State> m_state;
    SnapshotPtr m_view; // read and written on the model's thread only
};

template <class R>
RecordListModel<R>::RecordListModel(const ModelDefinition<R>& definition, QObject* parent)
    : EntityModel(parent), m_definition(definition), m_state(std::make_shared<State>())
{
    m_state->owner = this;
    m_view = m_state->latest;
}

template <class R>
RecordListModel<R>::~RecordListModel()
{
    QMutexLocker lock(&m_state->mutex);
    m_state->owner = nullptr;
}

template <class R>
int RecordListModel<R>::rowCount(const QModelIndex&) const
{
    return int(current()->rows.size());
}

template <class R>
QVariant RecordListModel<R>::data(const QModelIndex& index, int role) const
{
    const SnapshotPtr rows = current();
    const int row = index.row();
    if (row < 0 || row >= rows->rows.size())
        return {};
    for (const ModelRole<R>& entry : m_definition.roles) {
        if (entry.id == role)
            return entry.value ? entry.value(rows->rows.at(row)) : QVariant();
    }
    return {};
}

template <class R>
QHash<int, QByteArray> RecordListModel<R>::roleNames() const
{
    if (!m_definition.namedRoles)
        return EntityModel::roleNames();
    QHash<int, QByteArray> names;
    for (const ModelRole<R>& entry : m_definition.roles) {
        if (entry.name)
            names.insert(entry.id, QByteArray(entry.name));
    }
    return names;
}

template <class R>
VoidFuture RecordListModel<R>::update(const QString&)
{
    const std::shared_ptr<State> state = m_state;
    const ModelDefinition<R>* definition = &m_definition;
    quint64 number = 0;
    {
        QMutexLocker lock(&state->mutex);
        number = state->loads.ask();
    }
    return vl::onFailed(
        AsyncSQLQuery::read(QString::fromUtf8(definition->loadSql), {},
            [state, definition, number](QSqlQuery& query) { publishLoad(state, number, read(*definition, query)); }),
        [definition](
            const AppException& error) { logFailure(definition->tag, OpLoad, error, definition->file, __LINE__); });
}

template <class R>
VoidFuture RecordListModel<R>::removeOldEntity(int)
{
    if (!m_definition.removeSql)
        return finished();
    return runLogged(QString::fromUtf8(m_definition.removeSql), {}, m_definition.tag, m_definition.file);
}

template <class R>
typename RecordListModel<R>::SnapshotPtr RecordListModel<R>::snapshot() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->latest;
}

template <class R>
template <class Pred>
R RecordListModel<R>::findFirst(Pred pred) const
{
    const SnapshotPtr rows = snapshot();
    for (const R& record : rows->rows) {
        if (pred(record))
            return record;
    }
    return R();
}

template <class R>
R RecordListModel<R>::findByKey(int key) const
{
    const SnapshotPtr rows = snapshot();
    const auto found = rows->index.constFind(key);
    if (found == rows->index.constEnd())
        return R();
    return rows->rows.at(found.value());
}

template <class R>
R RecordListModel<R>::recordAt(int row) const
{
    const SnapshotPtr rows = current();
    if (row < 0 || row >= rows->rows.size())
        return R();
    return rows->rows.at(row);
}

template <class R>
template <class Change>
void RecordListModel<R>::modifyRows(Change change)
{
    const ModelDefinition<R>* definition = &m_definition;
    State& state = *m_state;
    bool dropped = false;
    publishWith(m_state, [definition, &change, &state, &dropped](const SnapshotPtr& newest) {
        auto copy = std::make_shared<Snapshot>(*newest);
        change(copy->rows);
        reindex(*definition, *copy);
        dropped = state.loads.dropUntaken();
        return SnapshotPtr(std::move(copy));
    });
    if (dropped)
        update();
}

template <class R>
typename RecordListModel<R>::SnapshotPtr RecordListModel<R>::read(const ModelDefinition<R>& definition,
                                                                 QSqlQuery& query)
{
    auto snapshot = std::make_shared<Snapshot>();
    while (query.next()) {
        R record;
        record.fromQuery(query);
        snapshot->rows.append(record);
    }
    if (definition.arrange)
        definition.arrange(snapshot->rows);
    reindex(definition, *snapshot);
    return snapshot;
}

template <class R>
void RecordListModel<R>::reindex(const ModelDefinition<R>& definition, Snapshot& snapshot)
{
    snapshot.index.clear();
    if (!definition.key)
        return;
    for (int row = 0; row < snapshot.rows.size(); ++row)
        snapshot.index.insert(definition.key(snapshot.rows.at(row)), row);
}

template <class R>
void RecordListModel<R>::publishLoad(const std::shared_ptr<State>& state, quint64 number, SnapshotPtr rows)
{
    publishWith(state, [&state, number, &rows](const SnapshotPtr& newest) {
        if (!state->loads.take(number))
            return newest;
        return std::move(rows);
    });
}

template <class R>
template <class Make>
void RecordListModel<R>::publishWith(const std::shared_ptr<State>& state, Make make)
{
    RecordListModel* here = nullptr;
    {
        QMutexLocker lock(&state->mutex);
        SnapshotPtr made = make(state->latest);
        if (made == state->latest)
            return;
        state->latest = std::move(made);
        RecordListModel* owner = state->owner;
        if (!owner)
            return;
        if (owner->thread() == QThread::currentThread())
            here = owner;
        else // posted while the lock keeps the owner alive; dropped if it is destroyed before delivery
            QMetaObject::invokeMethod(owner, [owner] { owner->refreshView(); }, Qt::QueuedConnection);
    }
    if (here)
        here->refreshView();
}

template <class R>
void RecordListModel<R>::refreshView()
{
    beginResetModel();
    {
        QMutexLocker lock(&m_state->mutex);
        m_view = m_state->latest;
    }
    endResetModel();
}

template <class R>
typename RecordListModel<R>::SnapshotPtr RecordListModel<R>::current() const
{
    if (QThread::currentThread() == thread())
        return m_view;
    return snapshot();
}
