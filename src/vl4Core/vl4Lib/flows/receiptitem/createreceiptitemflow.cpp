/*
 * Adds a menu position to the terminal's current order, or rewrites the item whose uuid the caller
 * gives. run() checks the request, the order, the menu position and, for a keg product, the keg;
 * it then finds or creates the receipt and calls createReceiptItem, which prices the item, adds
 * its modifiers, recalculates the order and saves what changed. The keg's consumption is written
 * last. Keg data reaches the item through the m_ members, so the keg has to be read before the
 * item is built. All of it happens in one transaction body, which refuse() leaves by an exception.
 */
#include "flows/receiptitem/createreceiptitemflow.h"

#include "appcore/appenv.h"
#include "entities/recipe.h"
#include "entities/recipechange.h"
#include "entities/recipechangeto.h"
#include "exceptions/textexception.h"
#include "flows/flowtexts.h"
#include "repos/logicservice.h"
#include "services/mathcore/mathcoreservice.h"
#include "services/mathcore/money.h"

#include <QJsonObject>

#include <algorithm>
#include <cmath>

VL_REGISTER_FLOW(CreateReceiptItemFlow, "create_receipt_item")

namespace {

// Leaves the flow by an exception, so code after a call can rely on the tested condition. Without
// a second argument the description is empty.
[[noreturn]] void refuse(const char* message, const char* description = nullptr)
{
    throw TextException(FlowTexts::tr(message), description ? FlowTexts::tr(description) : QString());
}

// Whether a keg is past its expiry or spoil date; a date that is not set does not count.
bool kegExpired(const Keg& keg, qint64 time)
{
    // The comparison is strict: a keg whose date equals the current time still passes.
    return (keg.expired_at != 0 && keg.expired_at < time) || (keg.rotted_at != 0 && keg.rotted_at < time);
}

} // namespace

CreateReceiptItemFlow::CreateReceiptItemFlow(AppEnv* env, const AppServices& services, const QJsonObject& params)
    : IChangeReceiptItem(env, services, params, QStringLiteral("create_receipt_item_flow"),
                         VL_FLOW_LOG("[FLOW][CREATERECEIPTITEM] status=error msg=")),
      id(intParam(params.value(QStringLiteral("id")))),
      is_mod(params.value(QStringLiteral("is_mod")).toBool(false)),
      markcode(params.value(QStringLiteral("markcode")).toString()),
      qty(doubleParam(params.value(QStringLiteral("qty")))),
      recipe_id(intParam(params.value(QStringLiteral("recipe_id")))),
      modItems(params.value(QStringLiteral("mod_items")).toObject().value(QStringLiteral("modItems")).toArray()),
      keg_uuid(params.value(QStringLiteral("keg_uuid")).toString()),
      free_price(intParam(params.value(QStringLiteral("free_price")))),
      receipt_item_uuid(params.value(QStringLiteral("receipt_item_uuid")).toString()),
      m_markcode(markcode),
      m_rrStatus(ReceiptItemRrStatus::PENDING_STATUS)
{
    // The flag remembers that the uuid was made here, which later spares the ownership check and
    // the search for a stored row under it.
    if (receipt_item_uuid.isEmpty()) {
        receipt_item_uuid = newUuid();
        m_newItemUuid = true;
    }
}

// Tells whether a uuid given by the caller may be used for this order. A uuid without a stored
// item is accepted and becomes a new item's; a deleted item or one of another order is turned
// down, so the flow cannot overwrite it.
bool CreateReceiptItemFlow::isUuidOfOrder(const Order& order) const
{
    const ReceiptItem stored = logicService->receiptItem(receipt_item_uuid).item().result();
    if (stored.uuid.isEmpty())
        return true;
    return stored.deleted_at == 0 && orderUuidOfItem(stored) == order.uuid;
}

// Builds and saves an empty receipt at once, so that the item created next can refer to its uuid.
// The shift is the current general one, and the order, taxation and legal entity come from the
// caller.
Receipt CreateReceiptItemFlow::createReceipt(FlowTransaction& tx, const Order& order, const QString& taxation,
                                             const QString& legalEntityUuid, qint64 time)
{
    Receipt receipt;
    receipt.uuid = newUuid();
    receipt.shift_uuid = env->generalShift.value().uuid;
    receipt.order_uuid = order.uuid;
    receipt.type = Receipt::TYPE_FULL;
    receipt.discount_amount = 0;
    receipt.created_by = currentUserId();
    receipt.legal_entity_uuid = legalEntityUuid;
    receipt.taxation = taxation;
    receipt.created_at = time;
    receipt.updated_at = time;
    receipt.deleted_at = 0;
    // The base percent comes from the order's client and is set before markAll, so it is saved
    // with the other fields.
    receipt.discount_base_percent = mathCoreService->applyClientDiscount(order.client_uuid);
    markAll(receipt);
    tx.save(receipt);
    return receipt;
}

// Tries to choose the receipt without another query. An empty result means either that nothing
// matches or that the choice is not certain from these rows; findOrCreateReceipt then asks the
// store in both cases.
std::optional<Receipt> CreateReceiptItemFlow::liveReceiptFor(const Order& order, const Menu& menu) const
{
    // The live sale receipts of the order: the rules have read them in this
    // transaction already (see ReadMemo). A live receipt comes before any
    // deleted one; among live ones the earliest; a tie in the creation time is
    // left to the store's own order, and so is a time not set (a NULL sorts
    // before every time there, and reads as 0 here).
    const QList<Receipt> live = logicService->order(order.uuid).receipts(Receipt::TYPE_FULL).result();
    std::optional<Receipt> found;
    bool tie = false;
    for (const Receipt& receipt : live) {
        if (receipt.is_paid || receipt.legal_entity_uuid != menu.legal_entity_uuid
            || receipt.taxation != menu.taxation)
            continue;
        if (receipt.created_at <= 0)
            return std::nullopt;
        // With creation times 100, 100 and 90 the second row sets the tie and the third clears it
        // and wins. With 90, 100 and 100 no tie arises, because the later pair is not the
        // earliest.
        if (found && receipt.created_at == found->created_at)
            tie = true;
        else if (!found || receipt.created_at < found->created_at) {
            found = receipt;
            tie = false;
        }
    }
    if (tie)
        return std::nullopt;
    return found;
}

// Gives the unpaid sale receipt that fits the menu position's legal entity and taxation. The steps
// go from cheap to costly: a live one already read, then one found by the query, deleted ones
// included, and at last a new one.
Receipt CreateReceiptItemFlow::findOrCreateReceipt(FlowTransaction& tx, const Order& order, const Menu& menu,
                                                   qint64 time)
{
    if (std::optional<Receipt> live = liveReceiptFor(order, menu))
        return *live;
    // IFNULL lets a stored NULL match an empty text, so a menu position without legal entity or
    // taxation still finds its receipt. The first sort key is 0 for live rows and 1 for deleted
    // ones, which puts live rows first; rowid settles equal times.
    Receipt receipt = ReaderQuery::one<Receipt>(
                          QStringLiteral("SELECT * FROM receipt WHERE order_uuid = ? AND type = ?"
                                         " AND IFNULL(legal_entity_uuid, '') = ? AND IFNULL(taxation, '') = ?"
                                         " AND IFNULL(is_paid, 0) = 0"
                                         " ORDER BY deleted_at IS NOT NULL, created_at, rowid LIMIT 1"),
                          {ReaderQuery::text(order.uuid), Receipt::TYPE_FULL,
                           ReaderQuery::text(menu.legal_entity_uuid), ReaderQuery::text(menu.taxation)})
                          .result();
    if (receipt.uuid.isEmpty())
        return createReceipt(tx, order, menu.taxation, menu.legal_entity_uuid, time);
    // A deleted receipt is brought back to life and not replaced, so it keeps its uuid. It is
    // saved at once, before the item is added to it.
    if (receipt.deleted_at != 0) {
        receipt.updated_at = time;
        receipt.deleted_at = 0;
        receipt.markChanged("deleted_at");
        saveChangedReceipts(tx, {receipt});
    }
    return receipt;
}

// Turns the chosen modifiers into rows and adds their cost to the item. The item's price, total
// and quantity must be set beforehand, and the quantity must not be zero because the sum is
// divided by it. Without modifiers the item stays untouched.
QList<ReceiptItemRecipeChange> CreateReceiptItemFlow::buildRecipeChanges(ReceiptItem& item, qint64 time)
{
    QList<ReceiptItemRecipeChange> rows;
    if (modItems.isEmpty())
        return rows;
    const QList<int> changeIds = logicService->recipeChange(QString()).listChangeId().result();
    qint64 sum = 0;
    for (const QJsonValue& value : modItems) {
        const QJsonObject entry = value.toObject();
        const double quantity = doubleParam(entry.value(QStringLiteral("qty")));
        const int price = intParam(entry.value(QStringLiteral("price")));
        const int recipeChangeToId = intParam(entry.value(QStringLiteral("recipeChangeToId")));
        const bool isRemoved = entry.value(QStringLiteral("isRemoved")).toBool(false);
        if (price < 0)
            refuse(FlowTexts::PriceNegative);

        ReceiptItemRecipeChange row;
        row.uuid = newUuid();
        row.created_at = time;
        row.updated_at = time;
        row.price = price;
        row.base_price = price;
        row.discount_amount = 0;
        row.discount_receipt_amount = 0;
        // Quantity and total start at zero and stay so for a removed ingredient, which therefore
        // adds nothing to the sum.
        row.quantity = 0.0;
        row.total = 0;
        row.receipt_item_uuid = item.uuid;
        row.step_quantity = doubleParam(entry.value(QStringLiteral("stepQuantity")));
        row.is_removed = isRemoved;
        for (const char* field : {"price", "base_price", "discount_amount", "discount_receipt_amount", "quantity",
                                  "total", "receipt_item_uuid", "step_quantity", "is_removed"})
            row.markChanged(field);

        // A removal names the ingredient taken out, by recipe row and nomenclature. The arguments
        // carry numeric ids while the row stores uuids, hence the two lookups.
        if (isRemoved) {
            const Recipe recipe =
                logicService->recipe(intParam(entry.value(QStringLiteral("remove_nomenclature_recipe_id"))))
                    .recipe()
                    .result();
            const Nomenclature nomenclature =
                logicService->nomenclature(intParam(entry.value(QStringLiteral("remove_nomenclature_id"))))
                    .nomenclature()
                    .result();
            row.removed_nomenclature_recipe_uuid = recipe.uuid;
            row.removed_nomenclature_uuid = nomenclature.uuid;
            row.markChanged("removed_nomenclature_recipe_uuid");
            row.markChanged("removed_nomenclature_uuid");
        } else {
            const RecipeChangeTo option = logicService->recipeChangeTo(recipeChangeToId).recipeChangeTo().result();
            // A negative quantity is accepted for an option with is_sub_free and refused for
            // others.
            const bool subFree = option.is_sub_free && quantity < 0;
            if (quantity < 0 && !option.is_sub_free)
                refuse(FlowTexts::QuantityNegative);
            row.recipe_change_to_id = recipeChangeToId;
            row.markChanged("recipe_change_to_id");
            // For options of the listed changes the row price grows with the item's quantity,
            // while base_price keeps the single price: price 50 on an item of quantity 2 gives a
            // row price of 100, and a modifier quantity of 3 then gives a total of 300.
            if (option.id != 0 && changeIds.contains(option.recipe_change_id)) {
                row.base_price = price;
                row.price = Money::toField(Money::times(price, item.quantity));
            }
            row.quantity = quantity;
            row.total = Money::toField(Money::times(row.price, quantity));
            // The row keeps its negative quantity but costs nothing. This must come after the
            // total is worked out and before it joins the sum, or the order would become cheaper.
            if (subFree) {
                row.discount_amount = 0;
                row.discount_receipt_amount = 0;
                row.price = 0;
                row.total = 0;
            }
        }
        rows << row;
        sum += row.total;
    }

    // The modifiers' sum is spread over the unit price and added to the total.
    item.price = Money::toField(qint64(item.price) + Money::divide(sum, item.quantity));
    // Example: a unit price of 100, quantity 2 and total 200 with modifiers worth 60 become a unit
    // price of 130 and a total of 260.
    item.total = Money::toField(qint64(item.total) + sum);
    return rows;
}

// Prices and builds the item, lets buildRecipeChanges add the modifiers, recalculates the order
// with them and saves the results. The receipt must exist already, and m_markcode, m_rrStatus and
// m_rrDescription must hold their final values.
ReceiptItem CreateReceiptItemFlow::createReceiptItem(FlowTransaction& tx, const Order& order,
                                                     const QString& receiptUuid, const Menu& menu,
                                                     const Nomenclature& nomenclature, qint64 time)
{
    // A recipe id alone is not enough: for a nomenclature of another type it is ignored and the
    // recipe fields stay unset.
    const bool byRecipe = recipe_id != 0 && nomenclature.type == Nomenclature::TYPE_RECIPE;
    qint64 recipePrice = 0;
    if (byRecipe) {
        const Recipe recipe = logicService->recipe(recipe_id).recipe().result();
        // The recipe's price is brought down to one unit: 300 for a quantity_in of 3 gives 100.
        // With a zero quantity_in the whole price is taken, which avoids dividing by zero.
        recipePrice = Money::isZeroQuantity(recipe.quantity_in) ? recipe.price
                                                                 : Money::divide(recipe.price, recipe.quantity_in);
    }
    int basePrice = menu.price;
    // A caller's price counts only where the menu position allows it; 0 means that none was given,
    // so the menu price stays.
    if (menu.is_free_price && free_price != 0)
        basePrice = free_price;
    const qint64 unitPrice = recipePrice + basePrice;

    // With a mark code the three check statuses start as pending; without one they are empty.
    const QString checkStatus = m_markcode.isEmpty() ? QString() : ReceiptItemLmchzStatus::PENDING_STATUS;
    ReceiptItem item;
    item.uuid = receipt_item_uuid;
    item.receipt_uuid = receiptUuid;
    item.quantity = qty;
    item.menu_id = menu.id;
    item.nomenclature_uuid = nomenclature.uuid;
    item.markcode = m_markcode;
    item.rr_status = m_rrStatus;
    item.rr_description = m_rrDescription;
    item.lmchz_status = checkStatus;
    item.oism_status = checkStatus;
    item.tspiot_status = checkStatus;
    item.created_at = time;
    item.updated_at = time;
    item.created_by = currentUserId();
    // menu_price holds the base without the recipe share, which is part of price. A base of 150
    // and a recipe share of 100 give a price of 250, and a total of 500 for quantity 2.
    item.menu_price = basePrice;
    item.is_recipe_change = is_mod;
    item.price = Money::toField(unitPrice);
    item.status = ReceiptItemStatus::PENDING_STATUS;
    item.total = Money::toField(Money::times(unitPrice, qty));
    for (const char* field : {"receipt_uuid", "quantity", "menu_id", "nomenclature_uuid", "markcode", "rr_status",
                              "rr_description", "lmchz_status", "oism_status", "tspiot_status", "created_by",
                              "menu_price", "is_recipe_change", "price", "status", "total"})
        item.markChanged(field);
    if (byRecipe) {
        item.recipe_price = Money::toField(recipePrice);
        item.recipe_id = recipe_id;
        item.markChanged("recipe_price");
        item.markChanged("recipe_id");
    }

    // Has to run after price and total are set, since it adds to both, and before the
    // recalculation, which needs the item with its modifiers included.
    const QList<ReceiptItemRecipeChange> changes = buildRecipeChanges(item, time);
    // The rows the recalculation reads are the stored rows the saves compare
    // with: nothing of the order is written between the two.
    OrderContent stored;
    // The new item and its modifiers are not in the store yet, so they are passed in. The call
    // returns the order as it should be and fills stored with the rows as they are.
    const OrderContent content = recalculateOrder(order, {item}, changes, menu.id, item.recipe_id, &stored);
    // An item uuid given by the caller may name a live item of the order
    // outside the rows read (another menu position); a new uuid names none
    // (nor do the new modifier rows).
    if (!m_newItemUuid) {
        // When the item is among the rows already read, no further query is made; otherwise its
        // stored row is fetched so that the save has something to compare with.
        const bool listed = std::any_of(stored.items.cbegin(), stored.items.cend(),
                                        [&](const ReceiptItem& row) { return row.uuid == item.uuid; });
        if (!listed)
            stored.items += storedByUuids<ReceiptItem>({item.uuid});
    }
    saveChangedReceiptItems(tx, content.items, stored.items);
    if (!content.recipeChanges.isEmpty())
        saveChangedRecipeChanges(tx, content.recipeChanges, stored.recipeChanges);
    saveChangedReceipts(tx, content.receipts, stored.receipts);
    saveOrder(tx, content.order, stored.order);
    // The recalculated order is handed to the transaction and not set directly, so the terminal
    // does not show totals that are not committed yet.
    tx.setCurrentOrderAfterCommit(content.order);
    return item;
}

// Runs the checks from cheap to costly and does the writing after them. Modifiers are checked
// later, in buildRecipeChanges, when a receipt may already have been saved in this transaction.
QFuture<QList<QJSValue>> CreateReceiptItemFlow::run()
{
    return runInTransaction([this](FlowTransaction& tx) -> QList<QJSValue> {
        requireRule(BusinessAccessService::EditOrder, QVariant(), FlowTexts::CannotEditOrder);
        if (qty < 0)
            refuse(FlowTexts::QuantityNegative);
        // Catches NaN, for which the test above is false, and positive infinity; negative infinity
        // has been refused as negative already.
        if (!std::isfinite(qty))
            refuse(FlowTexts::QuantityInvalid);
        // A zero quantity must stop here because the modifiers' sum is later divided by it.
        if (Money::isZeroQuantity(qty))
            refuse(FlowTexts::QuantityZero);
        if (free_price < 0)
            refuse(FlowTexts::PriceNegative);

        // Just the uuid is taken from the terminal's current order; the row is read again, so a
        // deletion or change stored meanwhile is seen.
        const Order order = logicService->order(env->currentOrder.value().uuid).order().result();
        if (order.uuid.isEmpty())
            refuse(FlowTexts::CannotEditOrder, FlowTexts::NoCurrentOrder);
        if (order.deleted_at != 0)
            refuse(FlowTexts::CannotEditOrder, FlowTexts::OrderDeleted);
        // A uuid made by this flow needs no lookup; one from the caller must not belong to a
        // deleted item or to another order.
        if (!m_newItemUuid && !isUuidOfOrder(order))
            refuse(FlowTexts::CannotEditOrder, FlowTexts::ItemNotFound);

        MenuLogic menuLogic = logicService->menu(id);
        const Menu menu = menuLogic.menu().result();
        if (menu.uuid.isEmpty())
            refuse(FlowTexts::MenuNotFound);
        if (menu.is_stopped)
            refuse(FlowTexts::MenuStopped);
        const Nomenclature nomenclature = menuLogic.nomenclature().result();

        // One time is used for the keg check and for the rows built below, so they all carry the
        // same moment.
        const qint64 time = now();
        // The keg's uuid stays empty for products that are not sold from a keg, and the last step
        // tests exactly that.
        Keg keg;
        KegAction action;
        if (nomenclature.isValid() && nomenclature.isKeg()) {
            if (keg_uuid.isEmpty())
                refuse(FlowTexts::KegNotGiven);
            keg = logicService->keg(keg_uuid).keg().result();
            if (keg.uuid.isEmpty() || keg.deleted_at != 0)
                refuse(FlowTexts::KegOfTapNotFound);
            // Both sides are compared in scaled form. With 4.5 used of 5 a sale of 0.5 passes, as
            // the keg may be emptied exactly, while 0.6 is refused.
            if (Money::scaledQuantity(keg.used_quantity) + Money::scaledQuantity(qty) > Money::scaledQuantity(keg.quantity))
                refuse(FlowTexts::KegVolumeExceeded);
            if (kegExpired(keg, time))
                refuse(FlowTexts::KegExpired);
            // The item takes the keg's mark code and check result in place of the caller's code.
            // createReceiptItem reads these members, so they must be set before it is called.
            m_markcode = keg.markcode;
            m_rrStatus = keg.rr_status;
            m_rrDescription = keg.rr_description;
            // Changed in memory here; the row is saved after the item, further down.
            keg.used_quantity += qty;
            keg.updated_at = time;
            keg.markChanged("used_quantity");
        }

        // The receipt comes first because the item stores its uuid.
        const Receipt receipt = findOrCreateReceipt(tx, order, menu, time);
        const ReceiptItem item = createReceiptItem(tx, order, receipt.uuid, menu, nomenclature, time);

        // Records the sale from the keg: an action row that points to the keg and the item, plus
        // the keg's new used quantity. It follows the item because it needs the item's uuid.
        if (!keg.uuid.isEmpty()) {
            action.uuid = newUuid();
            action.keg_uuid = keg.uuid;
            action.type = KegAction::TYPE_SELL;
            action.quantity = qty;
            action.receipt_item_uuid = item.uuid;
            action.created_by = currentUserId();
            action.created_at = time;
            action.updated_at = time;
            for (const char* field : {"keg_uuid", "type", "quantity", "receipt_item_uuid", "created_by"})
                action.markChanged(field);
            // Decided once for the keg and its action, so both rows are treated alike.
            const bool skip = skipKegSync(keg);
            saveKeg(tx, keg, skip);
            saveKegActions(tx, {action}, skip);
        }

        // The whole set is signalled whatever was written, so the keg tables are named even for a
        // sale without a keg.
        tx.signalTables({Order::staticTableName, Receipt::staticTableName, ReceiptItem::staticTableName,
                         ReceiptItemRecipeChange::staticTableName, Keg::staticTableName,
                         KegAction::staticTableName});
        return {QJSValue(false)};
    });
}
