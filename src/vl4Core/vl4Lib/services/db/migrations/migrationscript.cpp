/*
 * Applies the SQL of one migration step through a single query and keeps one outcome, m_ok, for
 * the whole step. The constructor logs the start, the run calls execute statements until one that
 * counts fails, and finish() or finishAlways() logs the end and hands back the outcome. checked()
 * and unchecked() wrap that sequence for steps that need nothing more. No transaction is opened
 * here, so undoing a half-applied step is up to the caller.
 */
#include "services/db/migrations/migrationscript.h"

#include "services/db/migrations/sqlscript.h"

#include <QMessageLogger>
#include <QSqlError>

namespace {

// Creating these tables reports a failure on Qt's own log.
bool isDeviceTable(const QString& table)
{
    // The match is case-sensitive and expects the bare name that createdTable() gives, without
    // quotes.
    return table == QLatin1String("kkt") || table == QLatin1String("printer") || table == QLatin1String("acquiring")
        || table == QLatin1String("scale");
}

} // namespace

MigrationScript::MigrationScript(const QSqlDatabase& db, const MigrationSite& site, const QString& logName,
                                 ErrorLine errorLine)
    : m_db(db), m_site(site), m_logName(logName), m_errorLine(errorLine), m_query(db)
{
    if (!m_logName.isEmpty())
        log(QStringLiteral("[DB] op=migrate msg=%1:%2 start").arg(m_logName, QLatin1String(m_site.function)), 0);
}

bool MigrationScript::run(const QString& sql)
{
    // m_ok starts true and is only ever cleared, so one failure blocks the rest of the step.
    if (!m_ok)
        return false;
    if (m_query.exec(sql)) {
        // Resets the statement, so that it holds no lock on a table that the next DROP or ALTER
        // needs.
        m_query.finish();
        return true;
    }
    reportError(m_query.lastError().text());
    m_query.finish();
    return false;
}

bool MigrationScript::run(const QStringList& statements)
{
    for (const QString& sql : statements) {
        if (!run(sql))
            return false;
    }
    return true;
}

void MigrationScript::runIgnored(const QString& sql)
{
    if (!m_ok)
        return;
    m_query.exec(sql);
    m_query.finish();
}

void MigrationScript::runIgnored(const QStringList& statements)
{
    for (const QString& sql : statements)
        runIgnored(sql);
}

bool MigrationScript::fail(const QString& error)
{
    // Only the first error is logged and kept; a later one leaves m_lastError as it was.
    if (m_ok)
        reportError(error);
    return false;
}

bool MigrationScript::runCreateScript(const QString& resource, const char* signature)
{
    const QStringList statements = SqlScript::resource(resource);
    // An unreadable file and one without statements both give an empty list, so both fail the step
    // here.
    if (statements.isEmpty())
        return fail(QStringLiteral("schema script missing: ") + resource);
    for (const QString& sql : statements) {
        if (!m_ok)
            return false;
        if (m_query.exec(sql)) {
            m_query.finish();
            continue;
        }
        // The text is copied before finish(), which can clear the query's error.
        const QString error = m_query.lastError().text();
        m_query.finish();
        if (isDeviceTable(SqlScript::createdTable(sql))) {
            QMessageLogger(nullptr, 0, nullptr, "default").critical() << signature << error;
            // Set by hand because this branch bypasses reportError(), and with it the choice made
            // by m_errorLine.
            m_ok = false;
            m_lastError = error;
        } else {
            reportError(error);
        }
        return false;
    }
    return true;
}

bool MigrationScript::finish()
{
    if (m_ok && !m_logName.isEmpty())
        log(QStringLiteral("[DB] op=migrate msg=%1:%2 end").arg(m_logName, QLatin1String(m_site.function)), 0);
    return m_ok;
}

bool MigrationScript::finishAlways()
{
    if (!m_logName.isEmpty())
        log(QStringLiteral("[DB] op=migrate msg=%1:%2 end").arg(m_logName, QLatin1String(m_site.function)), 0);
    return m_ok;
}

bool MigrationScript::checked(const QSqlDatabase& db, const MigrationSite& site, const QString& logName,
                         const QStringList& statements)
{
    MigrationScript script(db, site, logName);
    // The result can be dropped here, since finish() reads the same outcome from m_ok.
    script.run(statements);
    return script.finish();
}

bool MigrationScript::unchecked(const QSqlDatabase& db, const MigrationSite& site, const QString& logName,
                           const QStringList& statements)
{
    MigrationScript script(db, site, logName);
    script.runIgnored(statements);
    script.finish();
    // runIgnored() never clears m_ok, so the end line is written even when a statement failed.
    return true;
}

void MigrationScript::log(const QString& text, int level) const
{
    logMessage(text, m_site.file, m_site.function, m_site.line, level);
}

void MigrationScript::reportError(const QString& error)
{
    m_ok = false;
    m_lastError = error;
    switch (m_errorLine) {
    case ErrorLine::DbError:
        log(vl::logText("[DB] op=migrate status=error db-error=", error), 2);
        break;
    case ErrorLine::Message:
        log(vl::logText("[DB] op=migrate status=error msg=", error), 2);
        break;
    case ErrorLine::None:
        break;
    }
}
