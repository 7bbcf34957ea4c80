#include "migrationfixture.h"
#include "scopedconnection.h"

#include "logcapture.h"

namespace {

// The journal apart, the two stores are the same.
void expectSameButJournal(StoreSnapshot actual, StoreSnapshot expected, const QString& what)
{
    actual.rows.remove(QStringLiteral("migrations"));
    expected.rows.remove(QStringLiteral("migrations"));
    expectSameStore(actual, expected, what);
}

} // namespace

// Entries 5 and 7 are both stored as "MenuFavoriteMigration". An earlier
// version that found the name recorded skipped entry 7, so stores exist whose
// journal holds the name once while every later step ran; such a store still
// takes entry 7 (and only it), recorded under the same name, and the names
// already stored stay as they are.
TEST_F(MigrationTest, AStoreRecordedAtTheFirstMenuFavoriteMigrationTakesTheSecond)
{
    struct Case {
        const char* what;
        int version;
        QList<int> skipped;
        const char* present; // a column of entry 7 already in `menu` (its record lost)
    };
    const int newest = int(logNames().size());
    const QList<Case> cases = {
        {"a store at 5", 5, {}, nullptr},
        {"a store that skipped 7 on its way to the newest step", newest, {7}, nullptr},
        {"a store whose record of 7 was lost", newest, {7}, "ALTER TABLE menu ADD COLUMN favorite_by INTEGER"},
    };
    for (int i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const QString store = path(QStringLiteral("point-%1.db").arg(i));
        const auto inserted = buildStore(store, c.version, c.skipped);
        if (c.present)
            ScopedConnection(store).exec(QString::fromLatin1(c.present));
        QStringList journal = ScopedConnection(store).column(QStringLiteral("SELECT name FROM migrations ORDER BY id"));
        ASSERT_EQ(journal.count(QStringLiteral("MenuFavoriteMigration")), 1) << c.what;

        LogCapture log;
        ASSERT_EQ(start(store), QString()) << c.what;
        EXPECT_TRUE(log.contains(QStringLiteral("[DB] op=migrate msg=MenuStoppedFavoriteFields:up end"))) << c.what;
        EXPECT_FALSE(log.contains(QStringLiteral("MenuFavoriteMigration:up start"))) << c.what;
        const QStringList starts = log.matching(QStringLiteral(":up start"));
        ScopedConnection db(store);
        for (const char* column : {"favorite_by", "favorite_at", "stopped_by", "stopped_at"})
            EXPECT_TRUE(db.column(QStringLiteral("SELECT name FROM pragma_table_info('menu')")).contains(QLatin1String(column)))
                << c.what << ": " << column;

        const StoreSnapshot expected = expectedStore(inserted, c.version);
        if (c.skipped.isEmpty()) {
            // Recorded in its place: the journal of a new store.
            expectSameStore(snapshot(store), expected, QString::fromLatin1(c.what));
            continue;
        }
        // The rows recorded before stay; entry 7's row follows them.
        EXPECT_EQ(starts, QStringList{QStringLiteral("[DB] op=migrate msg=MenuStoppedFavoriteFields:up start")})
            << c.what;
        journal << QStringLiteral("MenuFavoriteMigration");
        EXPECT_EQ(db.column(QStringLiteral("SELECT name FROM migrations ORDER BY id")), journal) << c.what;
        expectSameButJournal(snapshot(store), expected, QString::fromLatin1(c.what));
    }
}
