/*
 * Reads rows and upgrade rules from a JSON file once, writes the rows into a store of some
 * version, and works out what those rows must look like after the upgrade. insert() cuts each row
 * down to the columns the store has and hands the result to insertRows(). The caller passes the
 * returned list, with the store's version, to upgraded(), which applies the drop, carry and change
 * rules in that order. The loaded set is not modified after construction, so every store starts
 * from the same rows.
 */
#include "upgradedataset.h"

#include "services/db/migrations/storeschema.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace {

// Whole numbers are stored as integers, so that a text column receives "12",
// not "12.0".
QVariant valueOf(const QJsonValue& json)
{
    // An invalid QVariant is bound as SQL NULL.
    if (json.isNull())
        return QVariant();
    if (json.isDouble()) {
        const double number = json.toDouble();
        if (number == double(qint64(number)))
            return qint64(number);
        return number;
    }
    return json.toVariant();
}

QVariantMap mapOf(const QJsonObject& object)
{
    QVariantMap map;
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(it.key(), valueOf(it.value()));
    return map;
}

} // namespace

// The file is read on the first call, so a missing or malformed one fails the test that makes that
// call.
const UpgradeDataSet& UpgradeDataSet::instance()
{
    static const UpgradeDataSet set;
    return set;
}

UpgradeDataSet::UpgradeDataSet()
{
    QFile file(QStringLiteral(VL_MIGRATIONS_TEST_DIR "/upgrade_dataset.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    QJsonParseError error;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll(), &error).object();
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    for (const QJsonValue& row : root.value(QStringLiteral("rows")).toArray()) {
        const QJsonObject object = row.toObject();
        const QVariantMap values = mapOf(object.value(QStringLiteral("values")).toObject());
        // Both maps start out equal; insert() narrows only the first, and the second keeps the
        // values that a column added later may need.
        m_rows.append({object.value(QStringLiteral("table")).toString(), values, values});
    }
    for (const QJsonValue& rule : root.value(QStringLiteral("carried")).toArray()) {
        const QJsonObject object = rule.toObject();
        // The fourth field records whether the rule has a "value" key at all, so an explicit null
        // (fill with NULL) differs from no key (take the row's own value).
        m_carried.append({object.value(QStringLiteral("table")).toString(),
                          object.value(QStringLiteral("column")).toString(),
                          object.value(QStringLiteral("since")).toInt(), object.contains(QStringLiteral("value")),
                          valueOf(object.value(QStringLiteral("value")))});
    }
    for (const QJsonValue& rule : root.value(QStringLiteral("dropped")).toArray()) {
        const QJsonObject object = rule.toObject();
        m_dropped.append({object.value(QStringLiteral("table")).toString(),
                          object.value(QStringLiteral("before")).toInt()});
    }
    for (const QJsonValue& rule : root.value(QStringLiteral("changed")).toArray()) {
        const QJsonObject object = rule.toObject();
        m_changed.append({object.value(QStringLiteral("table")).toString(),
                          mapOf(object.value(QStringLiteral("where")).toObject()),
                          object.value(QStringLiteral("column")).toString(),
                          object.value(QStringLiteral("before")).toInt(),
                          valueOf(object.value(QStringLiteral("value")))});
    }
}

QList<UpgradeDataSet::Row> UpgradeDataSet::insert(const QSqlDatabase& db) const
{
    QList<Row> inserted;
    for (const Row& row : m_rows) {
        const QStringList columns = StoreSchema::columns(db, row.table);
        // No columns means the store has no such table; the row is also left out of the result, so
        // upgraded() does not expect it.
        if (columns.isEmpty())
            continue;
        Row stored{row.table, {}, row.full};
        for (auto it = row.full.cbegin(); it != row.full.cend(); ++it) {
            if (columns.contains(it.key()))
                stored.values.insert(it.key(), it.value());
        }
        inserted.append(stored);
    }
    insertRows(db, inserted);
    return inserted;
}

QList<UpgradeDataSet::Row> UpgradeDataSet::upgraded(const QList<Row>& inserted, int version) const
{
    QList<Row> result;
    for (Row row : inserted) {
        const bool dropped = std::any_of(m_dropped.cbegin(), m_dropped.cend(), [&](const Dropped& rule) {
            // With before = 20, a store at version 19 loses the table's rows and one at 20 keeps
            // them.
            return rule.table == row.table && version < rule.before;
        });
        if (dropped)
            continue;
        for (const Carried& rule : m_carried) {
            // With since = 12, a row from version 11 gets the column and one from version 12 is
            // left alone. A column the row already holds keeps its stored value.
            if (rule.table == row.table && version < rule.since && !row.values.contains(rule.column))
                row.values.insert(rule.column, rule.fixed ? rule.value : row.full.value(rule.column));
        }
        // Runs after the carried columns are filled, so a condition can match a value set just
        // above, or by an earlier change rule.
        for (const Changed& rule : m_changed) {
            if (rule.table != row.table || version >= rule.before)
                continue;
            // A rule with no conditions matches each row of its table. A column the row lacks
            // compares as null.
            bool matches = true;
            for (auto it = rule.where.cbegin(); it != rule.where.cend(); ++it)
                matches = matches && row.values.value(it.key()) == it.value();
            if (matches)
                row.values.insert(rule.column, rule.value);
        }
        result.append(row);
    }
    return result;
}

void UpgradeDataSet::insertRows(const QSqlDatabase& db, const QList<Row>& rows)
{
    for (const Row& row : rows) {
        const QStringList columns = StoreSchema::columns(db, row.table);
        QStringList names;
        QStringList marks;
        QVariantList values;
        // Names, marks and values grow together, so the nth mark receives the nth column's value.
        for (auto it = row.values.cbegin(); it != row.values.cend(); ++it) {
            if (!columns.contains(it.key()))
                continue;
            names << StoreSchema::quoted(it.key());
            marks << QStringLiteral("?");
            values << it.value();
        }
        QSqlQuery query(db);
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(StoreSchema::quoted(row.table), names.join(QLatin1Char(',')),
                                     marks.join(QLatin1Char(',')));
        EXPECT_TRUE(query.prepare(sql)) << query.lastError().text().toStdString();
        for (const QVariant& value : values)
            query.addBindValue(value);
        // A failure is recorded without stopping, so the remaining rows are still tried.
        EXPECT_TRUE(query.exec()) << row.table.toStdString() << ": " << query.lastError().text().toStdString();
    }
}
