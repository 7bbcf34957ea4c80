/*
 * Defines the order of the store's schema history as a list of types and builds one object for
 * each. The position in that list is the migration's number, and storedNames() derives its list
 * from the same source, so the two cannot drift apart.
 */
#include "services/db/migrations/migrationlist.h"

#include "services/db/migrations/acquiringmigration.h"
#include "services/db/migrations/barcodenomenclaturemigration.h"
#include "services/db/migrations/bookingtablemigration.h"
#include "services/db/migrations/clienttotalspentmigration.h"
#include "services/db/migrations/departmentscolormigration.h"
#include "services/db/migrations/discountbirhdaymigration.h"
#include "services/db/migrations/discountordermigration.h"
#include "services/db/migrations/discountreplenishmenwithexpensemigration.h"
#include "services/db/migrations/dxbxmarkingmigration.h"
#include "services/db/migrations/dxbxmigration.h"
#include "services/db/migrations/flowcommandshashmigration.h"
#include "services/db/migrations/httpsyncattemptsmigration.h"
#include "services/db/migrations/initmigration.h"
#include "services/db/migrations/kktbyuseridmigration.h"
#include "services/db/migrations/kkttaskmigration.h"
#include "services/db/migrations/kkttaskoutcomemigration.h"
#include "services/db/migrations/kkttaskqueuemigration.h"
#include "services/db/migrations/legalentityuuidmenumigration.h"
#include "services/db/migrations/localsyncdeliverymigration.h"
#include "services/db/migrations/localsynctablesmigration.h"
#include "services/db/migrations/maxbonusmenumigration.h"
#include "services/db/migrations/menufavoritemigration.h"
#include "services/db/migrations/menustoppedfavoritefields.h"
#include "services/db/migrations/mqttsyncmigration.h"
#include "services/db/migrations/nomenclaturescalemigration.h"
#include "services/db/migrations/orderdeliverymigration.h"
#include "services/db/migrations/orderscreenappmigration.h"
#include "services/db/migrations/paymenttransactionmigration.h"
#include "services/db/migrations/promoimagemigration.h"
#include "services/db/migrations/receiptitemnomenclatureuuid.h"
#include "services/db/migrations/receiptitemstatusatmigration.h"
#include "services/db/migrations/receiptsmanualmigration.h"
#include "services/db/migrations/recipechangeaddmigration.h"
#include "services/db/migrations/sortmenucategoriesmigration.h"
#include "services/db/migrations/syncoriginmigration.h"
#include "services/db/migrations/tspiotmigration.h"
#include "services/db/migrations/updatedbysyncmigration.h"
#include "services/db/migrations/warehousemigration.h"
#include "services/db/migrations/warehousesuppliermigration.h"
#include "services/db/migrations/writeoffreasonmigration.h"
#include "services/db/migrations/writeoffreceiptitemmigration.h"

namespace {

// Makes one object of each listed type, in the order of the template arguments: steps<A, B>()
// gives A at index 0 and B at index 1. The fold over the comma operator guarantees this
// left-to-right order. Each type needs a default constructor and must implement all of
// IMigration's pure virtual methods, otherwise the code does not compile.
template <class... Steps>
std::vector<std::unique_ptr<IMigration>> steps()
{
    std::vector<std::unique_ptr<IMigration>> list;
    // Room for the whole list is taken at once, 41 entries for the list below. The entries are
    // then pushed one by one because a unique_ptr cannot be copied out of an initializer list.
    list.reserve(sizeof...(Steps));
    (list.push_back(std::make_unique<Steps>()), ...);
    return list;
}

} // namespace

// The caller owns the returned objects, and each call makes new ones. The number in the margin is
// the index plus one, so MenuStoppedFavoriteFields, number 7, is at index 6. Inserting, removing
// or swapping an entry shifts the positions after it, by which the local store service tells 5 and
// 7 apart; a new step therefore goes at the end, with its header included above.
std::vector<std::unique_ptr<IMigration>> MigrationList::create()
{
    // Two entries share a stored name (5 and 7) and two are stored under
    // another name than their class (11, 31); stored names are kept in every
    // store and never change.
    return steps<InitMigration,                            // 1
                 AcquiringMigration,                       // 2
                 DxbxMigration,                            // 3
                 MqttSyncMigration,                        // 4
                 MenuFavoriteMigration,                    // 5
                 DxbxMarkingMigration,                     // 6
                 MenuStoppedFavoriteFields,                // 7
                 OrderDeliveryMigration,                   // 8
                 PaymentTransactionMigration,              // 9
                 UpdatedBySyncMigration,                   // 10
                 OrderScreenAppMigration,                  // 11
                 WriteOffReceiptItemMigration,             // 12
                 PromoImageMigration,                      // 13
                 RecipeChangeAddMigration,                 // 14
                 ReceiptItemNomenclatureUuid,              // 15
                 KktTaskMigration,                         // 16
                 ClientTotalSpentMigration,                // 17
                 KktByUserIdMigration,                     // 18
                 WarehouseMigration,                       // 19
                 BarcodeNomenclatureMigration,             // 20
                 WarehouseSupplierMigration,               // 21
                 SortMenuCategoriesMigration,              // 22
                 DiscountBirhdayMigration,                 // 23
                 MaxBonusMenuMigration,                    // 24
                 ReceiptsManualMigration,                  // 25
                 LegalEntityUuidMenuMigration,             // 26
                 NomenclatureScaleMigration,               // 27
                 TsPiotMigration,                          // 28
                 DiscountOrderMigration,                   // 29
                 WriteoffReasonMigration,                  // 30
                 DiscountReplenishmenWithExpenseMigration, // 31
                 DepartmentsColorMigration,                // 32
                 ReceiptItemStatusAtMigration,             // 33
                 BookingTableMigration,                    // 34
                 FlowCommandsHashMigration,                // 35
                 HttpSyncAttemptsMigration,                // 36
                 KktTaskQueueMigration,                    // 37
                 LocalSyncDeliveryMigration,               // 38
                 KktTaskOutcomeMigration,                  // 39
                 LocalSyncTablesMigration,                 // 40
                 SyncOriginMigration>();                   // 41
}

// Gives the names in list order, one per migration, with repeats kept: "MenuFavoriteMigration"
// stands at index 4 and again at index 6. The index thus still matches the one in create(), which
// it would not do after removing duplicates.
QStringList MigrationList::storedNames()
{
    QStringList names;
    // The temporary list lives until the loop ends, and the migrations are destroyed with it. The
    // names remain valid because they are QString values of their own.
    for (const auto& migration : create())
        names << migration->name();
    return names;
}
