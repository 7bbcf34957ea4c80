// A change another device sends carries the fields it changed: merged into
// the stored row, it changes only those fields, whatever the table; every
// other column keeps its value (nullable columns included).

#include "appcore/appenv.h"
#include "localsynctestutil.h"
#include "repos/logicservice.h"
#include "services/syncdb/shared/entitiesupdater.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSqlQuery>
#include <QSqlRecord>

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

    Edition edition{QStringLiteral("kt")};
    TempStore store;
    AppEnv env;
    LogicService logic{&env};
    EntitiesUpdater updater{&env, &logic};
};

} // namespace

TEST_P(PartialRowsTest, AChangeOfSomeFieldsLeavesEveryOtherColumnAsItWas)
{
    const QString table = GetParam();
    const QList<Column> columns = columnsOf(table);
    ASSERT_FALSE(columns.isEmpty());

    // Every column holds a value; a shift is a personal one (a general shift
    // follows the rules of the current shift).
    QVariantMap row;
    QString changed;
    for (const Column& column : columns) {
        if (column.name == QLatin1String("uuid"))
            row.insert(column.name, QStringLiteral("row-1"));
        else if (column.name == QLatin1String("updated_at"))
            row.insert(column.name, 100);
        else if (table == QLatin1String("shift") && column.name == QLatin1String("type"))
            row.insert(column.name, QStringLiteral("personal"));
        else if (column.type.contains(QLatin1String("CHAR")) || column.type.contains(QLatin1String("TEXT")))
            row.insert(column.name, QStringLiteral("v-") + column.name);
        else if (column.type.contains(QLatin1String("REAL")) || column.type.contains(QLatin1String("FLOA"))
                 || column.type.contains(QLatin1String("DOUB")) || column.type.contains(QLatin1String("NUM")))
            row.insert(column.name, 1.5);
        else
            row.insert(column.name, 1); // integers, flags and columns without a type
        if (column.name == QLatin1String("comment"))
            changed = column.name;
    }
    for (const char* fallback : {"deleted_at", "closed_at"}) {
        if (changed.isEmpty() && row.contains(QLatin1String(fallback)))
            changed = QLatin1String(fallback);
    }
    ASSERT_TRUE(row.contains(changed)) << table.toStdString();
    store.insertRow(table, row);
    const QVariantMap before = storedRow(table);

    const QJsonValue newValue = changed == QLatin1String("comment") ? QJsonValue("changed by a peer") : QJsonValue(500);
    QFuture<void> done = updater.update(
        {{table, QJsonArray{QJsonObject{{"uuid", "row-1"}, {"updated_at", 200}, {changed, newValue}}}}});
    ASSERT_TRUE(waitForFuture(done));
    done.waitForFinished();

    const QVariantMap after = storedRow(table);
    ASSERT_FALSE(after.isEmpty());
    EXPECT_EQ(after.value(changed), newValue.toVariant()) << table.toStdString();
    EXPECT_EQ(after.value("updated_at").toLongLong(), 200);
    for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
        if (it.key() == changed || it.key() == QLatin1String("updated_at"))
            continue;
        EXPECT_EQ(after.value(it.key()).toString(), it.value().toString())
            << table.toStdString() << "." << it.key().toStdString() << " kept its value";
    }
}

INSTANTIATE_TEST_SUITE_P(EverySynchronisedTable, PartialRowsTest,
                         ::testing::ValuesIn(EntitiesUpdater::syncedTables()),
                         [](const ::testing::TestParamInfo<QString>& info) { return info.param.toStdString(); });
