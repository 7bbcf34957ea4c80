#pragma once

#include "entities/baseentity.h"
#include "entities/gadgetcodec.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

// What the synchronised gadget records share, whatever their time stamps
// are (SyncEntityV2: Unix seconds, SyncEntityV3: texts). A record class
// declares its fields as properties (see GadgetRecord); every form below is
// produced from those declarations by GadgetCodec.
class SyncGadget : public BaseEntity
{
public:
    // One bit per own property that a flow marked as changed (bit = property index).
    quint64 changeMask = 0;
    QString uuid;

    // Reads the columns the row has; absent columns leave their fields as they were.
    void fromQuery(const QSqlQuery& query) override;
    // The same for each row of one executed query with its layout, worked
    // out once for all of them (a reader of many rows).
    GadgetCodec::RowLayout rowLayout(const QSqlQuery& query) const { return codec().rowLayout(query); }
    void fromQuery(const QSqlQuery& query, const GadgetCodec::RowLayout& layout);
    // The same for a row read straight from SQLite (see ReaderQuery).
    GadgetCodec::RowLayout rowLayout(const SqliteStatement& row) const { return codec().rowLayout(row); }
    void fromQuery(const SqliteStatement& row, const GadgetCodec::RowLayout& layout);
    bool isValid() const override;

    // Column names, each once: the properties in declaration order, then the
    // base fields that no property repeats.
    virtual QStringList columns() const;
    // The values to bind, in the order of columns(); NULL is a null QVariant.
    virtual QVariantList sqlValues() const;
    virtual QJsonObject toJson() const;
    // Sets the fields whose keys the object carries, value by value. A value
    // that does not convert to its field's type gives the field its empty value
    // and one warning line (table, uuid, key); the others are applied all the
    // same. False when some value did not convert.
    virtual bool fromJson(const QJsonObject& json);
    // The marked properties, then "uuid", "created_at" and "updated_at".
    // Not virtual: the outbox text (changesToCompactJson) is this object's text.
    QJsonObject changesToJson() const;
    // The compact JSON text of changesToJson(), written straight from the
    // fields (the text of the record's outbox row).
    QByteArray changesToCompactJson() const;

    // Marks a property as changed. "uuid", "created_at" and "updated_at" need no
    // mark; any other name that is not a property sets nothing and logs a warning.
    void markChanged(const char* name);
    void markChanged(const QString& name);
    bool isChanged(const char* name) const;
    // The columns no mark names (GadgetCodec::untouchedColumns).
    QHash<QString, QString> untouchedColumns() const { return codec().untouchedColumns(changeMask); }

    // The SQL literals of sqlValues() for logs and tests; never executed.
    QString sqlTuple() const;

protected:
    SyncGadget() = default;
    SyncGadget(const SyncGadget&) = default;
    SyncGadget& operator=(const SyncGadget&) = default;

    virtual const GadgetCodec& codec() const = 0;
    // The most derived object, as its meta-object expects it.
    virtual const void* gadget() const = 0;
    void* mutableGadget() { return const_cast<void*>(gadget()); }

    // Every property, uuid and created_at equal (updated_at and marks aside).
    bool sameAs(const SyncGadget& other) const;
    // The addresses of uuid and of the time stamps of the derived base.
    virtual GadgetBaseFields baseFields() const = 0;
};
