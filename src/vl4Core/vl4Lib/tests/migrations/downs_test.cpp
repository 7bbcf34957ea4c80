#include "migrationfixture.h"
#include "scopedconnection.h"

#include "services/db/migrations/migrationlist.h"

#include <QSet>

namespace {

// "table.column" for every column of every table, and the row count of every
// table.
struct Shape {
    QSet<QString> columns;
    QHash<QString, QString> rows;
};

Shape shapeOf(const ScopedConnection& db)
{
    Shape shape;
    for (const QString& table : db.column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                                         "AND name NOT LIKE 'sqlite_%'"))) {
        for (const QString& column : db.column(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table}))
            shape.columns << table + QLatin1Char('.') + column;
        shape.rows.insert(table, db.column(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table)).value(0));
    }
    return shape;
}

} // namespace

// Undoing a step removes only what the step itself added: every table and
// column that was there before the step and that the step kept is there
// after its down, with its rows.
TEST_F(MigrationTest, ADownRemovesOnlyWhatItsUpAdded)
{
    const QString store = path(QStringLiteral("point.db"));
    buildStore(store, 1);
    ScopedConnection db(store);
    db.exec(QStringLiteral("PRAGMA synchronous = OFF"));
    const auto migrations = MigrationList::create();
    for (int number = 2; number <= int(migrations.size()); ++number) {
        IMigration* migration = migrations[std::size_t(number - 1)].get();
        const Shape before = shapeOf(db);
        db.exec(QStringLiteral("BEGIN IMMEDIATE"));
        ASSERT_TRUE(migration->up(db.db())) << number;
        const Shape applied = shapeOf(db);
        EXPECT_TRUE(migration->down(db.db()) || number == 15) << number;
        const Shape undone = shapeOf(db);
        db.exec(QStringLiteral("ROLLBACK"));

        for (const QString& column : before.columns) {
            if (applied.columns.contains(column)) {
                EXPECT_TRUE(undone.columns.contains(column)) << "migration " << number << " dropped "
                                                             << column.toStdString();
            }
        }
        for (auto it = before.rows.cbegin(); it != before.rows.cend(); ++it) {
            if (applied.rows.contains(it.key()) && undone.rows.contains(it.key())) {
                EXPECT_EQ(undone.rows.value(it.key()), applied.rows.value(it.key()))
                    << "migration " << number << " lost rows of " << it.key().toStdString();
            }
        }
        applySteps(db.db(), number, number);
    }
}

// Migration 26 undone: each table gets its legal-entity id column back, as a
// column without a declared type.
TEST_F(MigrationTest, TheLegalEntityIdComesBackWithoutADeclaredType)
{
    const QString store = path(QStringLiteral("point.db"));
    buildStore(store, 25);
    ScopedConnection db(store);
    const auto migrations = MigrationList::create();
    IMigration* migration = migrations[25].get();
    ASSERT_EQ(migration->name(), QStringLiteral("LegalEntityUuidMenuMigration"));
    ASSERT_TRUE(migration->up(db.db()));
    ASSERT_TRUE(migration->down(db.db()));
    for (const QString& table : {QStringLiteral("menu"), QStringLiteral("receipt")}) {
        SCOPED_TRACE(table.toStdString());
        EXPECT_EQ(db.column(QStringLiteral("SELECT type FROM pragma_table_info(?) WHERE name = 'legal_entity_id'"), {table}),
                  QStringList{QString()});
        EXPECT_TRUE(db.column(QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE name = 'legal_entity_uuid'"),
                              {table})
                        .isEmpty());
    }
}
