/*
 * Builds stores as a given number of migrations leaves them, starts the store service on them and
 * reads the outcome back. A test calls buildStore, may alter the file through a ScopedConnection,
 * then calls start and compares snapshot with expectedStore, to which it hands the rows buildStore
 * returned. Failure notices gather in notices across starts until the test clears them.
 */
#include "migrationfixture.h"

#include "scopedconnection.h"

#include "exceptions/appexception.h"
#include "services/db/dbservice.h"
#include "services/db/migrations/migrationlist.h"

#include <QSqlError>
#include <QSqlQuery>

void MigrationTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    // The handler is set on the class, not on one service, and captures this fixture, so TearDown
    // has to replace it before the fixture goes.
    DBService::setFailureNotice([this](const QString& title, const QString& text) {
        notices << title + QLatin1Char('|') + text;
    });
}

void MigrationTest::TearDown()
{
    DBService::setFailureNotice({});
}

// Both ends are included, and a `from` above `to` applies nothing: 17 to 16 leaves the store
// untouched. `to` must not exceed the length of the list, as the index is not checked here. A
// failed ASSERT returns, so no later step runs on top of a failed one.
void MigrationTest::applySteps(const QSqlDatabase& db, int from, int to, const QList<int>& skip)
{
    const auto migrations = MigrationList::create();
    QSqlQuery query(db);
    for (int number = from; number <= to; ++number) {
        if (skip.contains(number))
            continue;
        IMigration* migration = migrations[std::size_t(number - 1)].get();
        // IMMEDIATE takes the write lock now instead of at the first write.
        ASSERT_TRUE(query.exec(QStringLiteral("BEGIN IMMEDIATE"))) << query.lastError().text().toStdString();
        ASSERT_TRUE(migration->up(db)) << "migration " << number;
        // Nothing here creates the migrations table; on an empty file it must exist once the first
        // step's up has run.
        query.prepare(QStringLiteral("INSERT INTO migrations (name) VALUES (?)"));
        query.addBindValue(migration->name());
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
        ASSERT_TRUE(query.exec(QStringLiteral("COMMIT"))) << query.lastError().text().toStdString();
    }
}

QList<UpgradeDataSet::Row> MigrationTest::buildStore(const QString& file, int version, const QList<int>& skip)
{
    ScopedConnection store(file);
    // Building is not under test: no waiting for the disk.
    store.exec(QStringLiteral("PRAGMA synchronous = OFF"));
    applySteps(store.db(), 1, version, skip);
    return UpgradeDataSet::instance().insert(store.db());
}

// A failure always contains the " / " separator, so it cannot be mistaken for the empty text of
// success, even if both parts are empty.
QString MigrationTest::start(const QString& file)
{
    QString failure;
    {
        // The service is destroyed at the end of this block, before the default connection is
        // closed and removed below.
        DBService service(file, {});
        try {
            service.run();
        } catch (const AppException& e) {
            failure = e.message() + QStringLiteral(" / ") + e.description();
        }
    }
    {
        // Passing false keeps the lookup from opening the connection again. The handle lives in
        // its own block because Qt wants no QSqlDatabase copy left when removeDatabase runs.
        QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
        db.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    return failure;
}

// The layout comes from a start on an empty file and the rows from the data set's own account of
// the upgrade, so the expected rows never pass through an upgrade themselves.
StoreSnapshot MigrationTest::expectedStore(const QList<UpgradeDataSet::Row>& inserted, int version)
{
    // Keeps calls with equal versions on separate files: two calls for version 9 may give
    // expected-9-1.db and expected-9-2.db.
    static int made = 0;
    const QString file = path(QStringLiteral("expected-%1-%2.db").arg(version).arg(++made));
    // EXPECT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(start(file), QString());
    ScopedConnection store(file);
    UpgradeDataSet::insertRows(store.db(), UpgradeDataSet::instance().upgraded(inserted, version));
    return StoreSnapshot::of(store.db());
}

StoreSnapshot MigrationTest::snapshot(const QString& file)
{
    ScopedConnection store(file);
    return StoreSnapshot::of(store.db());
}

QStringList MigrationTest::integrity(const QString& file)
{
    ScopedConnection store(file);
    return store.column(QStringLiteral("PRAGMA integrity_check"));
}

// Position carries the number: step N stands at index N - 1, so BookingTableMigration, step 34, is
// at index 33.
QStringList MigrationTest::logNames()
{
    return {
        QStringLiteral("InitMigration"),
        QStringLiteral("AcquiringMigration"),
        QStringLiteral("DxbxMigration"),
        QStringLiteral("MqttSyncMigration"),
        QStringLiteral("MenuFavoriteMigration"),
        QStringLiteral("DxbxMarkingMigration"),
        QStringLiteral("MenuStoppedFavoriteFields"),
        QStringLiteral("OrderDeliveryMigration"),
        QStringLiteral("PaymentTransactionMigration"),
        QStringLiteral("UpdatedBySyncMigration"),
        QStringLiteral("OrderScreenMigration"),
        QStringLiteral("WriteOffReceiptItemMigration"),
        QStringLiteral("PromoImageMigration"),
        QStringLiteral("RecipeChangeAddMigration"),
        QStringLiteral("ReceiptItemNomenclatureUuid"),
        QStringLiteral("KktTaskMigration"),
        QStringLiteral("ClientTotalSpentMigration"),
        QStringLiteral("KktByUserIdMigration"),
        QStringLiteral("WarehouseMigration"),
        QStringLiteral("BarcodeNomenclatureMigration"),
        QStringLiteral("WarehouseSupplierMigration"),
        QStringLiteral("SortMenuCategoriesMigration"),
        QStringLiteral("DiscountBirhdayMigration"),
        QStringLiteral("MaxBonusMenuMigration"),
        QStringLiteral("ReceiptsManualMigration"),
        QStringLiteral("LegalEntityUuidMenuMigration"),
        QStringLiteral("NomenclatureScaleMigration"),
        QStringLiteral("TsPiotMigration"),
        QStringLiteral("DiscountOrderMigration"),
        QStringLiteral("WriteoffReasonMigration"),
        QStringLiteral("DiscountReplenishmentWithExpenseMigration"),
        QStringLiteral("DepartmentsColorMigration"),
        QStringLiteral("ReceiptItemStatusAtMigration"),
        QStringLiteral("BookingTableMigration"),
        QStringLiteral("FlowCommandsHashMigration"),
        QStringLiteral("HttpSyncAttemptsMigration"),
        QStringLiteral("KktTaskQueueMigration"),
        QStringLiteral("LocalSyncDeliveryMigration"),
        QStringLiteral("KktTaskOutcomeMigration"),
        QStringLiteral("LocalSyncTablesMigration"),
        QStringLiteral("SyncOriginMigration"),
    };
}
