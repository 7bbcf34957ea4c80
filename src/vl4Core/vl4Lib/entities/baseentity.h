#pragma once

#include <QString>

class QSqlQuery;

// The read side that every stored record has: its table, reading one query
// row, and whether it holds its key.
class BaseEntity
{
public:
    BaseEntity() = default;
    BaseEntity(const BaseEntity&) = default;
    BaseEntity& operator=(const BaseEntity&) = default;
    virtual ~BaseEntity();

    // The record's table in the local store, a fixed text of the class.
    virtual QString tableName() const = 0;
    // Fills the record from the row on which the query stands; never moves the query.
    virtual void fromQuery(const QSqlQuery& query) = 0;
    // Whether the record holds its key, so that it stands for a stored row.
    virtual bool isValid() const = 0;
};
