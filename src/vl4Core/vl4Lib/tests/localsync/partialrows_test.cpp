// A change another device sends carries the fields it changed: merged into
// the stored row, it changes only those fields, whatever the table; every
// other column keeps its value as stored (nullable columns included, and a 0
// or "" stays what it is), whether the row comes in a peer's change set or
// in a table the cloud or a peer hands over whole.

#include "appcore/appenv.h"
#include "localsynctestutil.h"
#include "repos/logicservice.h"
#include "services/syncdb/shared/entitiesupdater.h"
#include "services/syncdb/shared/tablesupdater.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSqlQuery>
#include <QSqlRecord>

#include <functional>

using namespace localsynctest;

namespace {

struct Column
{
    QString name;
    QString type;
};

class PartialRowsTest : public ::testing::TestWithParam<QString>
{
protected:
    PartialRowsTest() { installSchema(store); }

    QList<Column> columnsOf(const QString& table) const
    {
        QList<Column> columns;
        QSqlQuery query(store.db());
        EXPECT_TRUE(query.exec(QStringLiteral("PRAGMA table_info(`%1`)").arg(table)));
        while (query.next())
            columns << Column{query.value(1).toString(), query.value(2).toString().toUpper()};
        return columns;
    }

    QVariantMap storedRow(const QString& table) const
    {
        QSqlQuery query(store.db());
        EXPECT_TRUE(query.exec(QStringLiteral("SELECT * FROM `%1` WHERE uuid = 'row-1'").arg(table)));
        QVariantMap row;
        if (query.next()) {
            const QSqlRecord record = query.record();
            for (int i = 0; i < record.count(); ++i)
                row.insert(record.fieldName(i), record.value(i));
        }
        return row;
    }

    QVariantMap filledRow(const QString& table, bool empty, QString* changed) const;
    void expectOnlyTheChangeTaken(const QString& table, const QVariantMap& before, const QString& changed,
                                  const QJsonValue& newValue) const;
    QJsonObject changeOf(const QString& changed) const;

    Edition edition{QStringLiteral("kt")};
    TempStore store;
    AppEnv env;
    LogicService logic{&env};
    EntitiesUpdater updater{&env, &logic};
};

} // namespace

// A stored row with every column holding a value (`empty`: the zero and
// empty forms a nullable column may hold, 0 and ""), and the field a
// change of some fields sets: the comment where the table has one.
QVariantMap PartialRowsTest::filledRow(const QString& table, bool empty, QString* changed) const
{
    QVariantMap row;
    for (const Column& column : columnsOf(table)) {
        if (column.name == QLatin1String("uuid"))
            row.insert(column.name, QStringLiteral("row-1"));
        else if (column.name == QLatin1String("updated_at"))
            row.insert(column.name, 100);
        else if (table == QLatin1String("shift") && column.name == QLatin1String("type"))
            row.insert(column.name, QStringLiteral("personal"));
        else if (column.type.contains(QLatin1String("CHAR")) || column.type.contains(QLatin1String("TEXT")))
            row.insert(column.name, empty ? QStringLiteral("") : QStringLiteral("v-") + column.name);
        else if (column.type.contains(QLatin1String("REAL")) || column.type.contains(QLatin1String("FLOA"))
                 || column.type.contains(QLatin1String("DOUB")) || column.type.contains(QLatin1String("NUM")))
            row.insert(column.name, empty ? 0.0 : 1.5);
        else
            row.insert(column.name, empty ? 0 : 1); // integers, flags and columns without a type
        if (column.name == QLatin1String("comment"))
            *changed = column.name;
    }
    for (const char* fallback : {"deleted_at", "closed_at"}) {
        if (changed->isEmpty() && row.contains(QLatin1String(fallback)))
            *changed = QLatin1String(fallback);
    }
    return row;
}

void PartialRowsTest::expectOnlyTheChangeTaken(const QString& table, const QVariantMap& before,
                                               const QString& changed, const QJsonValue& newValue) const
{
    const QVariantMap after = storedRow(table);
    ASSERT_FALSE(after.isEmpty());
    EXPECT_EQ(after.value(changed), newValue.toVariant()) << table.toStdString();
    EXPECT_EQ(after.value("updated_at").toLongLong(), 200);
    for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
        if (it.key() == changed || it.key() == QLatin1String("updated_at"))
            continue;
        // As stored: a 0 or "" never turns NULL, nor the other way.
        EXPECT_EQ(after.value(it.key()).isNull(), it.value().isNull())
            << table.toStdString() << "." << it.key().toStdString() << " kept NULL or not NULL";
        EXPECT_EQ(after.value(it.key()).toString(), it.value().toString())
            << table.toStdString() << "." << it.key().toStdString() << " kept its value";
    }
}

QJsonObject PartialRowsTest::changeOf(const QString& changed) const
{
    const QJsonValue newValue = changed == QLatin1String("comment") ? QJsonValue("changed by a peer") : QJsonValue(500);
    return QJsonObject{{"uuid", "row-1"}, {"updated_at", 200}, {changed, newValue}};
}

// A peer's change set (a table's rows merged one by one), and a table the
// cloud pull or a peer's snapshot hands over whole (written row by row).
TEST_P(PartialRowsTest, AChangeOfSomeFieldsLeavesEveryOtherColumnAsItWas)
{
    const QString table = GetParam();
    const struct
    {
        const char* road;
        std::function<bool(const QJsonObject&)> apply;
    } roads[] = {
        {"change set",
         [this, &table](const QJsonObject& change) {
             QFuture<int> done = updater.update({{table, QJsonArray{change}}});
             if (!waitForFuture(done))
                 return false;
             done.waitForFinished();
             return true;
         }},
        {"whole table",
         [this, &table](const QJsonObject& change) {
             if (!store.db().transaction())
                 return false;
             const TablesUpdater::WriteResult written =
                 TablesUpdater::writeRows(store.db(), table, QJsonArray{change}, "[SYNC]");
             return store.db().commit() && written.written == 1;
         }},
    };
    for (const auto& road : roads) {
        for (const bool empty : {false, true}) {
            SCOPED_TRACE(std::string(road.road) + (empty ? ", zeros and empty texts" : ", values"));
            QSqlQuery(store.db()).exec(QStringLiteral("DELETE FROM `%1`").arg(table));
            QString changed;
            const QVariantMap row = filledRow(table, empty, &changed);
            ASSERT_TRUE(row.contains(changed)) << table.toStdString();
            store.insertRow(table, row);
            const QVariantMap before = storedRow(table);

            const QJsonObject change = changeOf(changed);
            ASSERT_TRUE(road.apply(change));
            expectOnlyTheChangeTaken(table, before, changed, change.value(changed));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EverySynchronisedTable, PartialRowsTest,
                         ::testing::ValuesIn(EntitiesUpdater::syncedTables()),
                         [](const ::testing::TestParamInfo<QString>& info) { return info.param.toStdString(); });
