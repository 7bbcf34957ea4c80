#pragma once

#include <QSqlDatabase>

// One write transaction on a connection of the local store, opened with
// BEGIN IMMEDIATE so that the write lock is taken at once: while another
// connection holds it, the start waits up to the connection's busy timeout
// (5000 ms) and then either begins or fails.
//
//     WriteTransaction transaction;          // the calling thread's connection
//     EntityRepo::insert(order).waitForFinished();
//     SyncRepo::insertOn(transaction.database(), rows);
//     transaction.commit();                  // throws DBException on failure
//
// Everything the calling thread runs on its own connection (EntityRepo,
// SyncRepo, the *Logic readers called off the GUI thread) belongs to the
// transaction. A transaction that is neither committed nor rolled back when
// the object goes away is rolled back; so an exception leaving the flow's body
// undoes its writes.
//
// The object belongs to the thread that made it: commit, rollback and the
// destructor must run on that thread.
class WriteTransaction
{
public:
    // Begins on the calling thread's connection (DbConnectionManager). Throws
    // DBException when the transaction cannot begin (a lock held longer than
    // the busy timeout, a transaction already open on the connection, ...).
    WriteTransaction();
    // Begins on the given connection.
    explicit WriteTransaction(const QSqlDatabase& db);
    ~WriteTransaction();

    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    // Makes the writes permanent. Throws DBException when COMMIT fails; the
    // transaction is then rolled back and no longer active.
    void commit();
    // Undoes the writes; does nothing when the transaction is no longer active.
    void rollback();

    bool isActive() const { return m_active; }
    QSqlDatabase database() const { return m_db; }

private:
    void begin();

    QSqlDatabase m_db;
    bool m_active = false;
};
