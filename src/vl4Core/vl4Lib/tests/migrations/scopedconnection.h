#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

// A connection of its own to a store file, configured as the program's
// connections are (WAL, busy timeout), closed and removed when it goes.
class ScopedConnection
{
public:
    explicit ScopedConnection(const QString& path);
    ~ScopedConnection();
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;

    QSqlDatabase db() const;
    // Runs a statement; fails the test on error.
    void exec(const QString& sql, const QVariantList& values = {}) const;
    // The first column of every row of a query, as text ("<null>" for NULL).
    QStringList column(const QString& sql, const QVariantList& values = {}) const;

private:
    QString m_name;
};
