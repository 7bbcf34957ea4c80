#include "services/kkt/journalwriter.h"

#include "api/asyncsqlquery.h"
#include "exceptions/dbexception.h"
#include "models/syncmodel.h"
#include "repos/writetransaction.h"
#include "utils/dbconnectionmanager.h"
#include "utils/sqlitestatement.h"

#include <QMutexLocker>
#include <QPromise>
#include <QSqlDriver>
#include <QSqlError>
#include <QtConcurrent>

#include <sqlite3.h>

#include <algorithm>
#include <utility>

namespace Kkt {

namespace {

// The WAL size (in pages) at which SQLite's own connections checkpoint: a
// WAL the writer left this long is taken in once it is idle.
constexpr int CheckpointPages = 1000;
// While writes go on, a checkpoint on the pool every this many pages: each
// copies every page written since the one before, a page written again
// meanwhile (the queue's, an index's inner pages) once, so that fewer
// checkpoints copy fewer pages in all.
constexpr int PoolCheckpointPages = 4 * CheckpointPages;
// The WAL size (in pages) past which the writer takes the WAL into the store
// itself before its next transaction, though writes wait.
constexpr int LongWalPages = 2 * PoolCheckpointPages;
// The most writes the first transaction of a burst takes, and the most
// preparations made before the writer gets them: the first writes of a long
// burst (say a thousand queued receipts) are committed, and their tasks go to
// the register, while the rest are still being prepared and written.
constexpr qsizetype GroupWrites = 32;
// The most writes a transaction takes while writes wait behind it: under a
// steady load (each sale's queue row, its end and its journal rows) the
// writer then commits what came meanwhile in one go instead of falling
// behind a commit at a time.
constexpr qsizetype BacklogWrites = 512;
// The most writes of one hand-over that the writer prepares itself when the
// preparing thread has nothing: the few writes of one answer (or one sale)
// then cost one hand-over between threads instead of two.
constexpr qsizetype WriterPrepares = 8;

} // namespace

QList<JournalWriter::Pending> JournalWriter::takeFront(QList<Pending>& from, qsizetype count)
{
    QList<JournalWriter::Pending> taken;
    if (from.size() <= count) {
        taken.swap(from);
        return taken;
    }
    taken.reserve(count);
    for (qsizetype at = 0; at < count; ++at)
        taken.append(std::move(from[at]));
    from.remove(0, count);
    return taken;
}

// What the writer keeps prepared on its connection (writer thread only).
struct JournalWriter::Batch::Kept
{
    QHash<QString, QSqlQuery> queries;
    QHash<QString, QString> insertTexts;
};

QSqlQuery& JournalWriter::Batch::exec(const QString& sql, const QVariantList& values)
{
    auto found = m_kept->queries.find(sql);
    if (found == m_kept->queries.end()) {
        QSqlQuery query(m_db);
        if (!query.prepare(sql))
            throw DBException(query.lastError());
        found = m_kept->queries.insert(sql, query);
    }
    QSqlQuery& query = *found;
    for (int at = 0; at < values.size(); ++at)
        query.bindValue(at, values.at(at));
    if (!query.exec()) {
        const QSqlError error = query.lastError();
        m_kept->queries.erase(found);
        throw DBException(error);
    }
    return query;
}

void JournalWriter::Batch::write(const QString& sql, const QVariantList& values)
{
    AsyncSQLQuery::execReusedOn(m_db, sql, values);
}

const QString& JournalWriter::Batch::insertText(const QString& table, const QStringList& columns)
{
    auto found = m_kept->insertTexts.find(table);
    if (found == m_kept->insertTexts.end()) {
        QStringList marks;
        for (qsizetype at = 0; at < columns.size(); ++at)
            marks << QStringLiteral("?");
        found = m_kept->insertTexts.insert(table, QStringLiteral("INSERT INTO `%1` (`%2`) VALUES (%3)")
                                                      .arg(table, columns.join(QStringLiteral("`, `")),
                                                           marks.join(QLatin1Char(','))));
    }
    return *found;
}

JournalWriter::JournalWriter(SyncModel* outbox, QObject* parent)
    : QObject(parent), m_outbox(outbox), m_kept(std::make_unique<Batch::Kept>())
{
    m_thread.reset(QThread::create([this] { run(); }));
    m_thread->setObjectName(QStringLiteral("kkt-journal"));
    m_thread->start();
    m_preparer.reset(QThread::create([this] { prepareAll(); }));
    m_preparer->setObjectName(QStringLiteral("kkt-journal-prepare"));
    m_preparer->start();
}

JournalWriter::~JournalWriter()
{
    // Writes asked for in the event that ends with the writer are written
    // too: first every preparation, then every write.
    if (QThread::currentThread() == thread())
        releaseDeferred();
    {
        QMutexLocker lock(&m_mutex);
        m_preparerStopping = true;
        m_prepareWake.wakeOne();
    }
    m_preparer->wait();
    {
        QMutexLocker lock(&m_mutex);
        m_stopping = true;
        m_wake.wakeOne();
    }
    m_thread->wait();
    m_checkpoint.waitForFinished();
}

QFuture<void> JournalWriter::submit(Step step, Prepare prepare)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    queue(Pending{std::move(step), std::move(promise), std::move(prepare)});
    return future;
}

void JournalWriter::post(Step step, Prepare prepare, Done done)
{
    queue(Pending{std::move(step), nullptr, std::move(prepare), std::move(done)});
}

void JournalWriter::postRemoval(const QString& row, Step step, Done done)
{
    queue(Pending{std::move(step), nullptr, {}, std::move(done), row});
}

void JournalWriter::queue(Pending pending)
{
    if (QThread::currentThread() == thread()) {
        // The rest of this event's writes join it; the queued call hands
        // them on.
        m_deferred.append(std::move(pending));
        if (!m_releasePosted) {
            m_releasePosted = true;
            QMetaObject::invokeMethod(this, &JournalWriter::release, Qt::QueuedConnection);
        }
        return;
    }
    if (prepared(pending)) {
        QMutexLocker lock(&m_mutex);
        m_pending.append(std::move(pending));
        m_wake.wakeOne();
    }
}

void JournalWriter::settle(Pending& pending, std::exception_ptr failure)
{
    if (pending.promise) {
        if (failure)
            pending.promise->setException(failure);
        pending.promise->finish();
    }
    if (pending.done) {
        try {
            std::exchange(pending.done, {})(failure);
        } catch (...) {
            // What it tells is its own: the writes after it are told too.
        }
    }
}

JournalWriter::Done JournalWriter::onAppFailure(std::function<void(const AppException& failure)> log)
{
    return [log = std::move(log)](std::exception_ptr failure) {
        if (!failure)
            return;
        try {
            std::rethrow_exception(failure);
        } catch (const AppException& error) {
            log(error);
        } catch (...) {
        }
    };
}

bool JournalWriter::storeRefused(std::exception_ptr failure)
{
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const DBException& error) {
        return DBException::isStoreRefusal(error.error());
    } catch (...) {
    }
    return false;
}

void JournalWriter::release()
{
    m_releasePosted = false;
    releaseDeferred();
}

void JournalWriter::releaseDeferred()
{
    if (m_deferred.isEmpty())
        return;
    QList<Pending> deferred;
    deferred.swap(m_deferred);
    handOn(std::move(deferred));
}

void JournalWriter::handOn(QList<Pending> writes)
{
    const bool toPrepare = std::any_of(writes.cbegin(), writes.cend(), [](const Pending& pending) {
        return bool(pending.prepare);
    });
    QMutexLocker lock(&m_mutex);
    const bool preparerBusy = m_preparing || !m_toPrepare.isEmpty();
    // The writer prepares a few writes itself when nothing is at the
    // preparing thread; and, once it has some to prepare, every write that
    // comes after them (so that each preparation still sees what the ones
    // before it made).
    const bool writerPrepares =
        toPrepare && !preparerBusy && (m_unpreparedAtWriter > 0 || writes.size() <= WriterPrepares);
    if (writerPrepares || (!toPrepare && !preparerBusy)) {
        if (writerPrepares) {
            for (Pending& pending : writes)
                pending.atWriter = true;
            m_unpreparedAtWriter += writes.size();
        }
        m_pending.append(std::move(writes));
        m_wake.wakeOne();
    } else {
        // Behind the writes still being prepared, so that the order holds.
        m_toPrepare.append(std::move(writes));
        m_prepareWake.wakeOne();
    }
}

void JournalWriter::prepareAll()
{
    QList<Pending> spent;
    for (;;) {
        QList<Pending> writes;
        {
            QMutexLocker lock(&m_mutex);
            m_preparing = false;
            while (m_toPrepare.isEmpty() && m_spent.isEmpty() && !m_preparerStopping)
                m_prepareWake.wait(&m_mutex);
            spent.swap(m_spent);
            if (m_toPrepare.isEmpty() && m_preparerStopping)
                break; // stopping, and nothing waits
            writes.swap(m_toPrepare);
            m_preparing = !writes.isEmpty();
        }
        spent.clear();
        if (writes.isEmpty())
            continue;
        // In the order asked for, handed to the writer a few at a time.
        while (!writes.isEmpty()) {
            QList<Pending> ready;
            for (Pending& pending : takeFront(writes, GroupWrites)) {
                if (prepared(pending))
                    ready.append(std::move(pending));
            }
            QMutexLocker lock(&m_mutex);
            m_pending.append(std::move(ready));
            m_wake.wakeOne();
        }
    }
}

bool JournalWriter::prepared(Pending& pending)
{
    if (!pending.prepare)
        return true;
    try {
        std::exchange(pending.prepare, {})();
        return true;
    } catch (...) {
        // Nothing to write: the step fails alone.
        settle(pending, std::current_exception());
        return false;
    }
}

void JournalWriter::flush()
{
    if (QThread::currentThread() == thread())
        releaseDeferred();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> written = promise->future();
    handOn({Pending{[](Batch&) {}, promise}});
    written.waitForFinished();
}

void JournalWriter::run()
{
    bool wrote = false;
    for (;;) {
        QList<Pending> group;
        {
            QMutexLocker lock(&m_mutex);
            // Writes already waiting when the last transaction ended are a
            // backlog; a writer that waited (or has just started) starts a burst.
            const bool backlog = wrote && !m_pending.isEmpty();
            wrote = true;
            while (m_pending.isEmpty() && !m_stopping) {
                if (m_checkpointOwed) {
                    lock.unlock();
                    checkpointWhileIdle();
                    lock.relock();
                    continue;
                }
                m_wake.wait(&m_mutex);
            }
            if (m_pending.isEmpty())
                break; // stopping, and nothing waits
            group = takeFront(m_pending, backlog ? BacklogWrites : GroupWrites);
        }
        // A burst that never lets the writer go idle never lets the pool's
        // checkpoints reach the WAL's end: the WAL would grow for as long as
        // the burst lasts (and every commit and read would look through more
        // of it). Past LongWalPages the writer takes it in itself between two
        // transactions, where its end stays put, so that the next commit
        // starts it over (and cuts the file to the store's size limit).
        if (std::exchange(m_walLong, false))
            takeInLongWal();
        prepareHere(group);
        if (!group.isEmpty())
            write(std::move(group));
    }
    m_kept.reset();
}

void JournalWriter::prepareHere(QList<Pending>& group)
{
    qsizetype mine = 0;
    for (const Pending& pending : std::as_const(group))
        mine += pending.atWriter ? 1 : 0;
    if (mine == 0)
        return;
    // In the order asked for; a write whose preparation failed is settled
    // and left out.
    QList<Pending> ready;
    ready.reserve(group.size());
    for (Pending& pending : group) {
        if (!pending.atWriter || prepared(pending))
            ready.append(std::move(pending));
    }
    group.swap(ready);
    QMutexLocker lock(&m_mutex);
    m_unpreparedAtWriter -= mine;
}

QSqlDatabase JournalWriter::connection()
{
    QSqlDatabase db = DbConnectionManager::instance() ? DbConnectionManager::instance()->database() : QSqlDatabase();
    sqlite3* handle = SqliteStatement::handleOf(db);
    if (handle != m_preparedFor) {
        // A new connection (or the first write): new statements, the commit
        // mode, and the checkpoints taken off this thread.
        m_kept = std::make_unique<Batch::Kept>();
        m_preparedFor = handle;
        QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous = FULL"));
        if (handle)
            sqlite3_wal_hook(handle, &JournalWriter::walHook, this);
    }
    return db;
}

int JournalWriter::walHook(void* writer, sqlite3*, const char*, int pages)
{
    if (pages >= CheckpointPages) {
        auto* self = static_cast<JournalWriter*>(writer);
        self->m_checkpointOwed = true;
        // Once more after as many pages again where the WAL could not start
        // over (a reader still in it): not after every commit.
        if (pages < self->m_longWalFrom)
            self->m_longWalFrom = 0;
        if (pages - self->m_longWalFrom >= LongWalPages) {
            self->m_walLong = true;
            self->m_longWalFrom = pages;
        }
        self->startCheckpoint(pages);
    }
    return SQLITE_OK;
}

void JournalWriter::checkpointWhileIdle()
{
    // The checkpoints a burst started stopped short of the commits that came
    // after their start; SQLite starts the WAL over only once all of it is in
    // the store, so without this one every burst would add to it for good.
    // Nothing waits to be written now: the writer takes the rest in itself
    // (once per long WAL: a short one is left to the next checkpoint).
    m_checkpointOwed = false;
    m_checkpoint.waitForFinished();
    QSqlQuery(connection()).exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
}

void JournalWriter::takeInLongWal()
{
    // With reads going on all the time (the lists, the outbox), a WAL taken
    // in whole is still not started over while a reader that began before
    // the checkpoint's end is in it, and the next commit grows it again:
    // RESTART waits for those readers (within the connection's busy
    // timeout), so that the next commit starts it over.
    m_checkpointOwed = false;
    m_checkpoint.waitForFinished();
    QSqlQuery(connection()).exec(QStringLiteral("PRAGMA wal_checkpoint(RESTART)"));
}

void JournalWriter::startCheckpoint(int pages)
{
    // While commits go on, a checkpoint never reaches the WAL's end, and the
    // WAL is not started over: the next one waits until as many pages again
    // came after the last one's start (or the WAL started over).
    if (pages < PoolCheckpointPages || m_checkpoint.isRunning()
        || (pages >= m_checkpointFrom && pages - m_checkpointFrom < PoolCheckpointPages))
        return;
    m_checkpointFrom = pages;
    m_checkpoint = QtConcurrent::run([] {
        QSqlQuery(DbConnectionManager::instance()->database()).exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
    });
}

void JournalWriter::write(QList<Pending> group)
{
    const QSqlDatabase db = connection();
    // The rows the group removes: what its steps change of them before is left out.
    QHash<QString, qsizetype> removed;
    for (qsizetype at = 0; at < group.size(); ++at) {
        if (!group.at(at).removes.isEmpty())
            removed.insert(group.at(at).removes, at);
    }
    Batch steps(db, m_kept.get(), m_outbox, removed.isEmpty() ? nullptr : &removed);
    bool committed = false;
    try {
        WriteTransaction transaction(db);
        for (steps.m_step = 0; steps.m_step < group.size(); ++steps.m_step)
            group[steps.m_step].step(steps);
        if (m_outbox)
            m_outbox->committing(steps.m_outbox);
        transaction.commit();
        committed = true;
        m_commits.fetch_add(1, std::memory_order_relaxed);
    } catch (...) {
        // The transaction, if it began, was rolled back when it went away.
        // Something in the group failed: each step again in a transaction
        // of its own, so that only the failing one fails.
        writeEach(group);
    }
    // Announced outside the attempt: nothing after the commit may make the
    // committed steps run a second time.
    if (committed) {
        if (m_outbox && !steps.m_outbox.isEmpty())
            m_outbox->announce(steps.m_outbox);
        for (const auto& action : std::as_const(steps.m_afterCommit))
            action();
        for (Pending& pending : group)
            settle(pending);
    }
    // What the written steps hold (their rows, texts and records) is freed
    // on the preparing thread while a whole transaction's writes wait for
    // the writer; else the writer frees it itself, and no thread is woken
    // for it (waking that thread after each transaction of a burst, and
    // freeing there what other threads made, cost more than the freeing).
    QMutexLocker lock(&m_mutex);
    if (m_pending.size() < BacklogWrites || m_preparerStopping) {
        lock.unlock();
        group.clear();
        return;
    }
    m_spent.append(std::move(group));
    m_prepareWake.wakeOne();
}

void JournalWriter::writeEach(QList<Pending>& steps)
{
    const QSqlDatabase db = connection();
    for (Pending& pending : steps) {
        Batch step(db, m_kept.get(), m_outbox);
        std::exception_ptr failure;
        try {
            WriteTransaction transaction(db);
            pending.step(step);
            if (m_outbox)
                m_outbox->committing(step.m_outbox);
            transaction.commit();
            m_commits.fetch_add(1, std::memory_order_relaxed);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure && m_outbox && !step.m_outbox.isEmpty())
            m_outbox->announce(step.m_outbox);
        if (!failure) {
            for (const auto& action : std::as_const(step.m_afterCommit))
                action();
        }
        settle(pending, failure);
    }
}

} // namespace Kkt
