#include "services/db/migrations/migrationlist.h"

#include "services/db/migrations/httpsyncattemptsmigration/httpsyncattemptsmigration.h"
#include "services/db/migrations/pendingmigration.h"

#include <QStringList>

namespace {

// The factory of an entry whose class this build carries: &make<TheClass>.
template <class T>
std::unique_ptr<IMigration> make()
{
    return std::make_unique<T>();
}

// Two entries differ in class and stored name (11, 31) and two share a stored
// name (5, 7); the stored names are kept in every store and never change.
const QList<MigrationList::Entry> list = {
    {1, "InitMigration", "InitMigration", "InitMigration", nullptr},
    {2, "AcquiringMigration", "AcquiringMigration", "AcquiringMigration", nullptr},
    {3, "DxbxMigration", "DxbxMigration", "DxbxMigration", nullptr},
    {4, "MqttSyncMigration", "MqttSyncMigration", "MqttSyncMigration", nullptr},
    {5, "MenuFavoriteMigration", "MenuFavoriteMigration", "MenuFavoriteMigration", nullptr},
    {6, "DxbxMarkingMigration", "DxbxMarkingMigration", "DxbxMarkingMigration", nullptr},
    {7, "MenuStoppedFavoriteFields", "MenuFavoriteMigration", "MenuStoppedFavoriteFields", nullptr},
    {8, "OrderDeliveryMigration", "OrderDeliveryMigration", "OrderDeliveryMigration", nullptr},
    {9, "PaymentTransactionMigration", "PaymentTransactionMigration", "PaymentTransactionMigration", nullptr},
    {10, "UpdatedBySyncMigration", "UpdatedBySyncMigration", "UpdatedBySyncMigration", nullptr},
    {11, "OrderScreenAppMigration", "OrderScreenMigration", "OrderScreenMigration", nullptr},
    {12, "WriteOffReceiptItemMigration", "WriteOffReceiptItemMigration", "WriteOffReceiptItemMigration", nullptr},
    {13, "PromoImageMigration", "PromoImageMigration", "PromoImageMigration", nullptr},
    {14, "RecipeChangeAddMigration", "RecipeChangeAddMigration", "RecipeChangeAddMigration", nullptr},
    {15, "ReceiptItemNomenclatureUuid", "ReceiptItemNomenclatureUuid", "ReceiptItemNomenclatureUuid", nullptr},
    {16, "KktTaskMigration", "KktTaskMigration", "KktTaskMigration", nullptr},
    {17, "ClientTotalSpentMigration", "ClientTotalSpentMigration", "ClientTotalSpentMigration", nullptr},
    {18, "KktByUserIdMigration", "KktByUserIdMigration", "KktByUserIdMigration", nullptr},
    {19, "WarehouseMigration", "WarehouseMigration", "WarehouseMigration", nullptr},
    {20, "BarcodeNomenclatureMigration", "BarcodeNomenclatureMigration", "BarcodeNomenclatureMigration", nullptr},
    {21, "WarehouseSupplierMigration", "WarehouseSupplierMigration", "WarehouseSupplierMigration", nullptr},
    {22, "SortMenuCategoriesMigration", "SortMenuCategoriesMigration", "SortMenuCategoriesMigration", nullptr},
    {23, "DiscountBirhdayMigration", "DiscountBirhdayMigration", "DiscountBirhdayMigration", nullptr},
    {24, "MaxBonusMenuMigration", "MaxBonusMenuMigration", "MaxBonusMenuMigration", nullptr},
    {25, "ReceiptsManualMigration", "ReceiptsManualMigration", "ReceiptsManualMigration", nullptr},
    {26, "LegalEntityUuidMenuMigration", "LegalEntityUuidMenuMigration", "LegalEntityUuidMenuMigration", nullptr},
    {27, "NomenclatureScaleMigration", "NomenclatureScaleMigration", "NomenclatureScaleMigration", nullptr},
    {28, "TsPiotMigration", "TsPiotMigration", "TsPiotMigration", nullptr},
    {29, "DiscountOrderMigration", "DiscountOrderMigration", "DiscountOrderMigration", nullptr},
    {30, "WriteoffReasonMigration", "WriteoffReasonMigration", "WriteoffReasonMigration", nullptr},
    {31, "DiscountReplenishmenWithExpenseMigration", "DiscountReplenishmentWithExpenseMigration",
     "DiscountReplenishmentWithExpenseMigration", nullptr},
    {32, "DepartmentsColorMigration", "DepartmentsColorMigration", "DepartmentsColorMigration", nullptr},
    {33, "ReceiptItemStatusAtMigration", "ReceiptItemStatusAtMigration", "ReceiptItemStatusAtMigration", nullptr},
    {34, "BookingTableMigration", "BookingTableMigration", "BookingTableMigration", nullptr},
    {35, "FlowCommandsHashMigration", "FlowCommandsHashMigration", "FlowCommandsHashMigration", nullptr},
    {36, "HttpSyncAttemptsMigration", "HttpSyncAttemptsMigration", "HttpSyncAttemptsMigration",
     &make<HttpSyncAttemptsMigration>},
};

} // namespace

const QList<MigrationList::Entry>& MigrationList::entries()
{
    return list;
}

QStringList MigrationList::storedNames()
{
    QStringList names;
    for (const Entry& entry : list)
        names << QString::fromLatin1(entry.storedName);
    return names;
}

std::vector<std::unique_ptr<IMigration>> MigrationList::create()
{
    std::vector<std::unique_ptr<IMigration>> migrations;
    migrations.reserve(std::size_t(list.size()));
    for (const Entry& entry : list) {
        if (entry.create)
            migrations.push_back(entry.create());
        else
            migrations.push_back(std::make_unique<PendingMigration>(QString::fromLatin1(entry.storedName),
                                                                    QString::fromLatin1(entry.logName)));
    }
    return migrations;
}
