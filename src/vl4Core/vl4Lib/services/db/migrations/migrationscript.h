#pragma once

#include "utils/logmessage.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

// Where a migration logs from: the base name of its own source file, "up" or
// "down", and the line of the call.
struct MigrationSite {
    const char* file;
    const char* function;
    int line;
};

// The call site of the enclosing up() or down().
#define VL_MIGRATION_SITE (MigrationSite{::vl::fileName(__FILE__), __func__, __LINE__})

// Runs the statements of one migration step on one query and writes the
// step's log lines:
//   "[DB] op=migrate msg=<log name>:<up|down> start"   level 0, first
//   "[DB] op=migrate status=error db-error=\"...\""    level 2, a failed statement that counts
//   "[DB] op=migrate msg=<log name>:<up|down> end"     level 0, when nothing that counts failed
// The error text is the query's QSqlError::text(), quoted and escaped as Qt's
// debug stream writes a QString.
//
// A step is one unit of work: the local store service runs it inside its own
// write transaction, so a failed step leaves nothing behind.
class MigrationScript
{
public:
    // How a failed statement that counts is reported.
    enum class ErrorLine {
        DbError, // "[DB] op=migrate status=error db-error=" + quoted error
        Message, // "[DB] op=migrate status=error msg=" + quoted error
        None,    // not at all; only the result tells
    };

    // Writes the start line (no start and end lines with an empty log name).
    MigrationScript(const QSqlDatabase& db, const MigrationSite& site, const QString& logName,
                    ErrorLine errorLine = ErrorLine::DbError);
    MigrationScript(const MigrationScript&) = delete;
    MigrationScript& operator=(const MigrationScript&) = delete;

    // Runs a statement whose result counts. After the first failure nothing
    // more runs and every further call returns false.
    bool run(const QString& sql);
    bool run(const QStringList& statements);
    // Runs a statement whose result is not looked at (skipped after a failure
    // that counts).
    void runIgnored(const QString& sql);
    void runIgnored(const QStringList& statements);
    // Marks the step failed with an error of the step's own (reported like a
    // failed statement).
    bool fail(const QString& error);

    // Runs the CREATE TABLE statements of a script resource, where a failure
    // to create one of the device tables (kkt, printer, acquiring, scale) goes
    // to Qt's own log as `signature` followed by the quoted error, instead of
    // the "[DB]" error line.
    bool runCreateScript(const QString& resource, const char* signature);

    // Writes the end line when nothing that counts failed and tells so.
    bool finish();
    // Writes the end line whatever the outcome and returns the outcome.
    bool finishAlways();

    bool ok() const { return m_ok; }
    const QSqlDatabase& db() const { return m_db; }
    // The text of the last error that counted, empty when none.
    QString lastError() const { return m_lastError; }

    // The two common shapes: every statement counts (an up), or none does
    // (a down, which always succeeds).
    static bool checked(const QSqlDatabase& db, const MigrationSite& site, const QString& logName,
                   const QStringList& statements);
    static bool unchecked(const QSqlDatabase& db, const MigrationSite& site, const QString& logName,
                     const QStringList& statements);

private:
    void log(const QString& text, int level) const;
    void reportError(const QString& error);

    QSqlDatabase m_db;
    MigrationSite m_site;
    QString m_logName;
    ErrorLine m_errorLine;
    QSqlQuery m_query;
    bool m_ok = true;
    QString m_lastError;
};
