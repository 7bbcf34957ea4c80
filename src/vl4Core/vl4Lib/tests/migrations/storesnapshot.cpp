/*
 * Turns a store into plain text lists, so that two stores can be compared table by table.
 * StoreSnapshot::of collects each table's layout and rows and then the separately created indexes;
 * expectSameStore compares two such snapshots. Column order counts, row order does not.
 */
#include "storesnapshot.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace {

// Returns every row as text, with values bound in order; a failed query fails the test and gives
// no rows.
QList<QStringList> select(const QSqlDatabase& db, const QString& sql, const QStringList& values = {})
{
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QString& value : values)
        query.addBindValue(value);
    EXPECT_TRUE(query.exec()) << sql.toStdString();
    QList<QStringList> result;
    while (query.next()) {
        QStringList row;
        for (int i = 0; i < query.record().count(); ++i)
            row << (query.isNull(i) ? QStringLiteral("<null>") : query.value(i).toString());
        result << row;
    }
    return result;
}

// Makes any name usable as an SQL identifier, including keywords such as order and table; a"b
// becomes "a""b".
QString quoted(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

} // namespace

// GoogleTest finds this overload by argument type and prints readable text when a comparison
// fails.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

StoreSnapshot StoreSnapshot::of(const QSqlDatabase& db)
{
    StoreSnapshot snapshot;
    // No table is filtered out, so the migrations journal is compared too, as are the counters in
    // sqlite_sequence where it exists.
    const auto tables = select(db, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table'"));
    for (const QStringList& table : tables) {
        const QString name = table[0];
        QStringList layout;
        QStringList columns;
        // table_xinfo also lists hidden and generated columns. quote() keeps a missing default
        // (NULL) apart from a default written as NULL ('NULL').
        for (const QStringList& c : select(db, QStringLiteral("SELECT name, type, \"notnull\", quote(dflt_value), pk "
                                                              "FROM pragma_table_xinfo(?) ORDER BY cid"),
                                           {name})) {
            layout << c.join(QLatin1Char('|'));
            // quote() keeps storage classes apart in the rows: the integer 1 reads 1, the text
            // reads '1'.
            columns << QStringLiteral("quote(%1)").arg(quoted(c[0]));
        }
        // Indexes that come from UNIQUE or PRIMARY KEY are described by content, without their
        // generated names. UNIQUE (uuid) gives key|1|u|uuid 0 BINARY.
        for (const QStringList& index : select(db, QStringLiteral("SELECT name, \"unique\", origin FROM "
                                                                  "pragma_index_list(?) WHERE origin <> 'c'"),
                                               {name})) {
            QStringList key{QStringLiteral("key"), index[1], index[2]};
            for (const QStringList& c : select(db, QStringLiteral("SELECT name, \"desc\", coll FROM "
                                                                  "pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno"),
                                               {index[0]}))
                key << c.join(QLatin1Char(' '));
            layout << key.join(QLatin1Char('|'));
        }
        if (table[1].contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive))
            layout << QStringLiteral("autoincrement");
        snapshot.layouts.insert(name, layout);

        QStringList rows;
        for (const QStringList& row :
             select(db, QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QLatin1Char(',')), quoted(name))))
            rows << row.join(QLatin1Char('|'));
        // The query sets no order, so sorting makes the lists comparable. Duplicates stay, so a
        // row stored twice still shows.
        rows.sort();
        snapshot.rows.insert(name, rows);
    }
    // Indexes made by CREATE INDEX have SQL text; those behind constraints have none and are
    // already part of the layouts. Each entry reads name|table|columns.
    for (const QStringList& index :
         select(db, QStringLiteral("SELECT m.name, m.tbl_name, group_concat(i.name) FROM sqlite_master AS m, "
                                   "pragma_index_info(m.name) AS i WHERE m.type = 'index' AND m.sql IS NOT NULL "
                                   "GROUP BY m.name ORDER BY m.name")))
        snapshot.indexes << index.join(QLatin1Char('|'));
    return snapshot;
}

void expectSameStore(const StoreSnapshot& actual, const StoreSnapshot& expected, const QString& what)
{
    const std::string context = what.toStdString();
    // The loop below walks the expected tables only, so this check is what reports a surplus
    // table. A table missing from the actual store compares as an empty list there.
    EXPECT_EQ(actual.layouts.keys(), expected.layouts.keys()) << context;
    for (auto it = expected.layouts.cbegin(); it != expected.layouts.cend(); ++it) {
        EXPECT_EQ(actual.layouts.value(it.key()), it.value()) << context << ": layout of " << it.key().toStdString();
        EXPECT_EQ(actual.rows.value(it.key()), expected.rows.value(it.key()))
            << context << ": rows of " << it.key().toStdString();
    }
    EXPECT_EQ(actual.indexes, expected.indexes) << context;
}
