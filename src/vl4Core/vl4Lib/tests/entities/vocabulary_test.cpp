#include "qtprinters.h"

#include "entities/barcode.h"
#include "entities/chzlog.h"
#include "entities/client.h"
#include "entities/department.h"
#include "entities/discount.h"
#include "entities/discountstep.h"
#include "entities/docsinboxoperation.h"
#include "entities/financecategory.h"
#include "entities/hall.h"
#include "entities/keg.h"
#include "entities/kegaction.h"
#include "entities/kktpaymentobject.h"
#include "entities/kkttask.h"
#include "entities/legalentity.h"
#include "entities/menu.h"
#include "entities/menucategories.h"
#include "entities/nomenclature.h"
#include "entities/order.h"
#include "entities/orderstatus.h"
#include "entities/paymenttype.h"
#include "entities/promoimage.h"
#include "entities/receipt.h"
#include "entities/receiptfiscal.h"
#include "entities/receiptitem.h"
#include "entities/receiptitemrecipechange.h"
#include "entities/receiptitemstatusat.h"
#include "entities/receiptmanual.h"
#include "entities/receiptmanualitem.h"
#include "entities/receiptpayment.h"
#include "entities/recipe.h"
#include "entities/recipechange.h"
#include "entities/recipechangeto.h"
#include "entities/shift.h"
#include "entities/shiftamount.h"
#include "entities/shifttransaction.h"
#include "entities/sync.h"
#include "entities/table.h"
#include "entities/tablebooking.h"
#include "entities/tablebookingtotable.h"
#include "entities/tap.h"
#include "entities/user.h"
#include "entities/warehousewriteoffreason.h"

#include <gtest/gtest.h>

TEST(Vocabulary, StoredCodesHaveTheirExactTexts)
{
    const QList<std::pair<QString, const char*>> codes = {
        {Discount::TYPE_CLIENT_BONUS, "client_bonus"}, {Discount::TYPE_CLIENT_SIMPLE, "client_simple"},
        {Discount::TYPE_N_PLUS_ONE, "n_plus_one"}, {Discount::TYPE_SIMPLE, "simple"},
        {Discount::ENTITY_NONE, "non_entity"}, {Discount::ENTITY_MENU, "menu"},
        {Discount::ENTITY_MENU_CATEGORY, "menu_category"}, {Discount::FOR_RECEIPT, "receipt"},
        {Discount::FOR_RECEIPT_ITEM, "receipt_item"},
        {Order::SOURCE_LOCAL, "local"}, {Order::SOURCE_TYPE_SELF, "self"},
        {Receipt::TYPE_FULL, "full"}, {Receipt::TYPE_RETURN, "return"},
        {ReceiptFiscal::TYPE_SELL, "sell"}, {ReceiptFiscal::TYPE_BUY, "buy"},
        {ReceiptFiscal::TYPE_SELL_RETURN, "sellReturn"}, {ReceiptFiscal::TYPE_BUY_RETURN, "buyReturn"},
        {ReceiptFiscal::TYPE_SELL_CORRECTION, "sellCorrection"}, {ReceiptFiscal::TYPE_BUY_CORRECTION, "buyCorrection"},
        {ReceiptFiscal::TYPE_SELL_RETURN_CORRECTION, "sellReturnCorrection"},
        {ReceiptFiscal::TYPE_BUY_RETURN_CORRECTION, "buyReturnCorrection"},
        {ReceiptManual::TYPE_SELL, "sell"}, {ReceiptManual::TYPE_SELL_RETURN, "sell_return"},
        {ReceiptManual::TYPE_BUY, "buy"}, {ReceiptManual::TYPE_BUY_RETURN, "buy_return"},
        {ReceiptManual::TYPE_SELL_CORRECTION, "sell_correction"},
        {ReceiptManual::TYPE_BUY_CORRECTION, "buy_correction"},
        {ReceiptItemStatus::PENDING_STATUS, "pending"}, {ReceiptItemStatus::PREPARING_STATUS, "preparing"},
        {ReceiptItemStatus::READY_STATUS, "ready"},
        {ReceiptItemRrStatus::PENDING_STATUS, "pending"}, {ReceiptItemRrStatus::SUCCESS_STATUS, "success"},
        {ReceiptItemRrStatus::BLOCKED_STATUS, "blocked"}, {ReceiptItemRrStatus::ERROR_STATUS, "error"},
        {ReceiptItemRrStatus::CANCEL_STATUS, "cancel"},
        {ReceiptItemLmchzStatus::PENDING_STATUS, "pending"}, {ReceiptItemLmchzStatus::SUCCESS_STATUS, "success"},
        {ReceiptItemLmchzStatus::BLOCKED_STATUS, "blocked"}, {ReceiptItemLmchzStatus::ERROR_STATUS, "error"},
        {ReceiptItemLmchzStatus::CANCEL_STATUS, "cancel"},
        {ReceiptItemOismStatus::PENDING_STATUS, "pending"}, {ReceiptItemOismStatus::SUCCESS_STATUS, "success"},
        {ReceiptItemOismStatus::BLOCKED_STATUS, "blocked"}, {ReceiptItemOismStatus::DECISION_STATUS, "decision"},
        {ReceiptItemOismStatus::ERROR_STATUS, "error"}, {ReceiptItemOismStatus::CANCEL_STATUS, "cancel"},
        {ReceiptItemEgaisStatus::PENDING_STATUS, "pending"}, {ReceiptItemEgaisStatus::SUCCESS_STATUS, "success"},
        {ReceiptItemEgaisStatus::BLOCKED_STATUS, "blocked"}, {ReceiptItemEgaisStatus::ERROR_STATUS, "error"},
        {ReceiptItemTsPiotStatus::PENDING_STATUS, "pending"}, {ReceiptItemTsPiotStatus::SUCCESS_STATUS, "success"},
        {ReceiptItemTsPiotStatus::BLOCKED_STATUS, "blocked"}, {ReceiptItemTsPiotStatus::ERROR_STATUS, "error"},
        {ReceiptItemTsPiotStatus::CANCEL_STATUS, "cancel"},
        {Shift::GENERAL_TYPE, "general"}, {Shift::PERSONAL_TYPE, "personal"},
        {ShiftAmount::TYPE_CREATED, "created"}, {ShiftAmount::TYPE_CLOSED, "closed"},
        {ShiftTransaction::TYPE_EXPENSE, "expense"}, {ShiftTransaction::TYPE_REPLENISHMENT, "replenishment"},
        {DocsInBoxOperation::ADD_ITEM, "add_item"}, {DocsInBoxOperation::CHANGE_ITEM, "change_item"},
        {DocsInBoxOperation::DELETE_ITEM, "delete_item"}, {DocsInBoxOperation::CLOSE_ORDER, "close_order"},
        {DocsInBoxOperation::DELETE_ORDER, "delete_order"}, {DocsInBoxOperation::RETURN_ORDER, "return_order"},
        {KegAction::TYPE_ATTACH, "attach"}, {KegAction::TYPE_DETACH, "detach"}, {KegAction::TYPE_SELL, "sale"},
        {KegAction::TYPE_SPILL, "spill"},
        {Nomenclature::SALE_SPECIFICATION_LIGHT_ALCOHOL, "light_alcohol"},
        {Nomenclature::SALE_SPECIFICATION_STRONG_ALCOHOL, "strong_alcohol"},
        {Nomenclature::SALE_SPECIFICATION_KEG_NON_ALCOHOL, "keg_non_alcohol"},
        {Nomenclature::SALE_SPECIFICATION_KEG_ALCOHOL, "keg_alcohol"},
        {Nomenclature::SALE_SPECIFICATION_CIGARETTE, "cigarette"},
        {Nomenclature::SALE_SPECIFICATION_SIMPLE, "simple"},
        {Nomenclature::TYPE_RECIPE, "recipe"}, {Nomenclature::TYPE_PRODUCT, "product"},
    };
    for (const auto& [constant, text] : codes)
        EXPECT_EQ(constant, QString::fromLatin1(text));
    EXPECT_NE(ReceiptItemStatus::PENDING_STATUS, QStringLiteral("Pending"));
}

TEST(Vocabulary, TableNamesEqualTheClassConstants)
{
    const QList<std::tuple<QString, QString, const char*>> tables = {
        {Barcode().tableName(), Barcode::staticTableName, "barcode"},
        {ChzLog().tableName(), ChzLog::staticTableName, "chz_logs"},
        {Client().tableName(), Client::staticTableName, "client"},
        {Department().tableName(), Department::staticTableName, "department"},
        {Discount().tableName(), Discount::staticTableName, "discount"},
        {DiscountStep().tableName(), DiscountStep::staticTableName, "discount_step"},
        {FinanceCategory().tableName(), FinanceCategory::staticTableName, "finance_category"},
        {Hall().tableName(), Hall::staticTableName, "hall"},
        {Keg().tableName(), Keg::staticTableName, "keg"},
        {KegAction().tableName(), KegAction::staticTableName, "keg_action"},
        {KktPaymentObject().tableName(), KktPaymentObject::staticTableName, "kkt_payment_object"},
        {KktTask().tableName(), KktTask::staticTableName, "kkt_task"},
        {LegalEntity().tableName(), LegalEntity::staticTableName, "legal_entity"},
        {Menu().tableName(), Menu::staticTableName, "menu"},
        {MenuCategories().tableName(), MenuCategories::staticTableName, "menu_category"},
        {Nomenclature().tableName(), Nomenclature::staticTableName, "nomenclature"},
        {Order().tableName(), Order::staticTableName, "order"},
        {OrderStatus().tableName(), OrderStatus::staticTableName, "order_status"},
        {PaymentType().tableName(), PaymentType::staticTableName, "payment_type"},
        {PromoImage().tableName(), PromoImage::staticTableName, "promo_image"},
        {Receipt().tableName(), Receipt::staticTableName, "receipt"},
        {ReceiptFiscal().tableName(), ReceiptFiscal::staticTableName, "receipt_fiscal"},
        {ReceiptItem().tableName(), ReceiptItem::staticTableName, "receipt_item"},
        {ReceiptItemRecipeChange().tableName(), ReceiptItemRecipeChange::staticTableName, "receipt_item_recipe_change"},
        {ReceiptItemStatusAt().tableName(), ReceiptItemStatusAt::staticTableName, "receipt_item_status_at"},
        {ReceiptManual::staticTableName, ReceiptManual::staticTableName, "receipt_manual"},
        {ReceiptManualItem::staticTableName, ReceiptManualItem::staticTableName, "receipt_manual_item"},
        {ReceiptPayment().tableName(), ReceiptPayment::staticTableName, "receipt_payment"},
        {Recipe().tableName(), Recipe::staticTableName, "recipe"},
        {RecipeChange().tableName(), RecipeChange::staticTableName, "recipe_change"},
        {RecipeChangeTo().tableName(), RecipeChangeTo::staticTableName, "recipe_change_to"},
        {Shift().tableName(), Shift::staticTableName, "shift"},
        {ShiftAmount().tableName(), ShiftAmount::staticTableName, "shift_amount"},
        {ShiftTransaction().tableName(), ShiftTransaction::staticTableName, "shift_transaction"},
        {Sync().tableName(), Sync::staticTableName, "sync"},
        {Table().tableName(), Table::staticTableName, "table"},
        {TableBooking().tableName(), TableBooking::staticTableName, "table_booking"},
        {TableBookingToTable().tableName(), TableBookingToTable::staticTableName, "table_booking_to_table"},
        {Tap().tableName(), Tap::staticTableName, "tap"},
        {User().tableName(), User::staticTableName, "user_general"},
        {WarehouseWriteoffReason().tableName(), WarehouseWriteoffReason::staticTableName, "warehouse_writeoff_reason"},
    };
    for (const auto& [fromRecord, constant, text] : tables) {
        EXPECT_EQ(fromRecord, QString::fromLatin1(text));
        EXPECT_EQ(constant, QString::fromLatin1(text));
    }
}
