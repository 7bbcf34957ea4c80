/*
 * Keeps the first memo made on a thread in a thread-local pointer and answers repeated reads from
 * its list of entries. Both lookUp and store compare SQLite's running count of changed rows before
 * touching that list, so results from before a write are neither returned nor mixed with later
 * ones.
 */
#include "repos/readmemo.h"

#include "utils/sqlitestatement.h"

#include <QSqlDriver>

#include <sqlite3.h>

namespace {

thread_local ReadMemo* currentMemo = nullptr;

} // namespace

ReadMemo::ReadMemo(const QSqlDatabase& db)
{
    // Without SQLite's count of changed rows nothing could tell a stale
    // entry: such a connection reads as before.
    if (currentMemo)
        return;
    m_db = SqliteStatement::handleOf(db);
    if (!m_db)
        return;
    m_changes = sqlite3_total_changes64(m_db);
    m_owner = true;
    currentMemo = this;
}

ReadMemo::~ReadMemo()
{
    // A second memo on the thread is not the owner, so its end leaves the first one registered.
    if (m_owner)
        currentMemo = nullptr;
}

ReadMemo* ReadMemo::current()
{
    return currentMemo;
}

void ReadMemo::forgetIfWritten()
{
    const qint64 changes = sqlite3_total_changes64(m_db);
    if (changes == m_changes)
        return;
    m_changes = changes;
    m_entries.clear();
}

std::shared_ptr<const void> ReadMemo::lookUp(const std::type_info& type, const QString& sql,
                                             const QVariantList& values)
{
    forgetIfWritten();
    for (const Entry& entry : std::as_const(m_entries)) {
        // The type must match too, because find casts the untyped result back to R.
        if (*entry.type == type && entry.sql == sql && entry.values == values)
            return entry.result;
    }
    return nullptr;
}

void ReadMemo::store(const std::type_info& type, const QString& sql, const QVariantList& values,
                     std::shared_ptr<const void> result)
{
    forgetIfWritten();
    // A full list is dropped whole: with 64 entries kept, the next store leaves one.
    if (m_entries.size() >= MaxEntries)
        m_entries.clear();
    m_entries.append({&type, sql, values, std::move(result)});
}
