#pragma once

#include "entities/baseentity.h"
#include "entities/gadgetcodec.h"

#include <QString>

// Binds a read-only record class (fields declared as gadget properties) to the
// generic row reader: fromQuery assigns every declared field, a column that the
// row lacks or a NULL giving the empty value of the field's type. The record
// class supplies staticTableName and isValid().
template <class Derived>
class ReadRecord : public BaseEntity
{
public:
    QString tableName() const override { return Derived::staticTableName; }
    void fromQuery(const QSqlQuery& query) override
    {
        recordCodec().readAll(static_cast<Derived*>(this), query);
    }
    // The same for each row of one executed query with its layout, worked
    // out once for all of them (a reader of many rows).
    GadgetCodec::RowLayout rowLayout(const QSqlQuery& query) const { return recordCodec().rowLayout(query); }
    void fromQuery(const QSqlQuery& query, const GadgetCodec::RowLayout& layout)
    {
        recordCodec().readAll(static_cast<Derived*>(this), query, layout);
    }
    // The same for a row read straight from SQLite (see ReaderQuery).
    GadgetCodec::RowLayout rowLayout(const SqliteStatement& row) const { return recordCodec().rowLayout(row); }
    void fromQuery(const SqliteStatement& row, const GadgetCodec::RowLayout& layout)
    {
        recordCodec().readAll(static_cast<Derived*>(this), row, layout);
    }

    static const GadgetCodec& recordCodec()
    {
        static const GadgetCodec codec(Derived::staticMetaObject, false);
        return codec;
    }
};
