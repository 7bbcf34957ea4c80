#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <memory>
#include <optional>
#include <typeinfo>

struct sqlite3;

// The reads of one write transaction, remembered on its thread: while a
// ReadMemo lives, a reader that runs the same statement with the same values
// again, on the same thread, gets the rows it read before instead of running
// it anew, as long as the connection has changed no row since (SQLite counts
// every row the connection inserts, updates or deletes). Inside BEGIN
// IMMEDIATE no other connection writes the store, so rows read once stay what
// the store holds until this connection writes; the first write forgets
// everything read before it.
//
// A flow body checks its rules and then reads the same order, receipts and
// menu rows again; these become one read each.
//
// Only a transaction that changes no schema may use it (a dropped table is no
// changed row). Belongs to the thread that made it; one per thread at a time
// (a second one on the same thread does nothing).
class ReadMemo
{
public:
    explicit ReadMemo(const QSqlDatabase& db);
    ~ReadMemo();

    ReadMemo(const ReadMemo&) = delete;
    ReadMemo& operator=(const ReadMemo&) = delete;

    // The result kept for the statement and values on this thread, if any and still current.
    template <class R>
    static std::optional<R> find(const QString& sql, const QVariantList& values)
    {
        ReadMemo* memo = current();
        if (!memo)
            return std::nullopt;
        const std::shared_ptr<const void> kept = memo->lookUp(typeid(R), sql, values);
        if (!kept)
            return std::nullopt;
        return *static_cast<const R*>(kept.get());
    }

    // Keeps the result of the statement with these values (when a memo lives on this thread).
    template <class R>
    static void keep(const QString& sql, const QVariantList& values, const R& result)
    {
        if (ReadMemo* memo = current())
            memo->store(typeid(R), sql, values, std::make_shared<const R>(result));
    }

private:
    struct Entry
    {
        const std::type_info* type;
        QString sql;
        QVariantList values;
        std::shared_ptr<const void> result;
    };

    static ReadMemo* current();
    // Forgets every entry once the connection has changed a row since they were kept.
    void forgetIfWritten();
    std::shared_ptr<const void> lookUp(const std::type_info& type, const QString& sql, const QVariantList& values);
    void store(const std::type_info& type, const QString& sql, const QVariantList& values,
               std::shared_ptr<const void> result);

    static constexpr qsizetype MaxEntries = 64;

    sqlite3* m_db = nullptr;
    qint64 m_changes = 0;
    bool m_owner = false;
    QList<Entry> m_entries;
};
