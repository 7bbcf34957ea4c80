#pragma once

#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

// Reads the columns of one result by name. The names are resolved once per
// result (a name that occurs twice is read from its first occurrence); a
// column that the result lacks, or a NULL, reads as the empty text, 0 or false.
class ResultColumns
{
public:
    ResultColumns(const QSqlQuery& query, const QStringList& names);

    QString text(const QSqlQuery& query, int column) const;
    // A text that is not a whole number reads as 0.
    int integer(const QSqlQuery& query, int column) const;
    qint64 int64(const QSqlQuery& query, int column) const;
    double real(const QSqlQuery& query, int column) const;
    bool flag(const QSqlQuery& query, int column) const;

private:
    QList<int> m_index;
};
