#pragma once

#include "entities/keg.h"
#include "entities/kegaction.h"
#include "flows/flowframe.h"
#include "repos/readerquery.h"
#include "services/mathcore/ordercontent.h"

#include <QList>
#include <QString>
#include <QStringList>

class DiscountModel;
class SyncModel;

// The recipe changes of one item copied onto another item, and the sum of their totals.
struct RepricedRecipeChanges
{
    QList<ReceiptItemRecipeChange> changes;
    int total = 0;
};

// Base of the flows that change receipt items of an order or their discounts.
//
// The saves write only what moved: each given record is compared with its
// stored row (found by uuid) and written, with its outbox row, when it is new
// or differs in any field but updated_at. The recalculation rebuilds the
// content of one order with the flow's changed items and recipe changes laid
// over the stored rows and re-applies the discounts the order carries.
//
// Everything here runs inside the flow body, on its pool thread, in its
// FlowTransaction.
class IChangeReceiptItem : public FlowFrame
{
public:
    // Writes the order when it differs from its stored row; with updateEnv it
    // becomes the environment's current order once the transaction has
    // committed (which signals only when the uuid or updated_at differ).
    void saveOrder(FlowTransaction& tx, const Order& order, bool updateEnv);
    void saveChangedReceipts(FlowTransaction& tx, const QList<Receipt>& receipts);
    void saveChangedReceiptItems(FlowTransaction& tx, const QList<ReceiptItem>& items);
    void saveChangedRecipeChanges(FlowTransaction& tx, const QList<ReceiptItemRecipeChange>& changes);
    // The same saves compared with stored rows the flow has already read in
    // its transaction (no second read); a given record whose uuid is not among
    // `stored` counts as new.
    static void saveOrder(FlowTransaction& tx, const Order& order, const Order& stored);
    static void saveChangedReceipts(FlowTransaction& tx, const QList<Receipt>& receipts,
                                    const QList<Receipt>& stored);
    static void saveChangedReceiptItems(FlowTransaction& tx, const QList<ReceiptItem>& items,
                                        const QList<ReceiptItem>& stored);
    static void saveChangedRecipeChanges(FlowTransaction& tx, const QList<ReceiptItemRecipeChange>& changes,
                                         const QList<ReceiptItemRecipeChange>& stored);

    // The given records that have no stored row with their uuid, or differ from it.
    static QList<Receipt> changedReceipts(const QList<Receipt>& given, const QList<Receipt>& stored);
    static QList<ReceiptItem> changedReceiptItems(const QList<ReceiptItem>& given, const QList<ReceiptItem>& stored);
    static QList<ReceiptItemRecipeChange> changedRecipeChanges(const QList<ReceiptItemRecipeChange>& given,
                                                               const QList<ReceiptItemRecipeChange>& stored);

    // The keg and its actions are always written, each with its outbox row
    // (`skipSync` is kept for the callers' shape; no row is written without
    // its outbox row).
    void saveKeg(FlowTransaction& tx, const Keg& keg, bool skipSync);
    void saveKegActions(FlowTransaction& tx, const QList<KegAction>& actions, bool skipSync);
    static bool skipKegSync(const Keg& keg);

    // The content of the order with the changed rows laid over the stored
    // rows (same uuid replaced, new ones appended) and the discounts
    // re-applied: first the group discount of the items of menuId and
    // recipeId (when menuId is not 0), then the receipt discount.
    OrderContent recalculateOrder(const QString& orderUuid, const QList<ReceiptItem>& changedItems,
                                  const QList<ReceiptItemRecipeChange>& changedRecipeChanges, int menuId,
                                  int recipeId);
    // The same for an order row the flow has read in its transaction (and not
    // written since), reading only what the result can differ in: when the
    // order's receipts carry no discount and the items of menuId and recipeId
    // none either, nothing is recalculated and the content holds the receipts,
    // the items of that menu position and recipe and the changed rows laid
    // over them (not the order's other items, which stay as they are stored);
    // otherwise the whole order, as above. `stored` receives the rows as read,
    // before the changes were laid over them, for the saves above.
    OrderContent recalculateOrder(const Order& order, const QList<ReceiptItem>& changedItems,
                                  const QList<ReceiptItemRecipeChange>& changedRecipeChanges, int menuId,
                                  int recipeId, OrderContent* stored);
    AppliedDiscount itemDiscount(const QList<ReceiptItem>& items, int menuId, int recipeId) const;
    AppliedDiscount receiptDiscount(const QList<Receipt>& receipts) const;
    // Marks the receipt deleted (in the list) once no live item of it is left
    // in `items`; true when it did. A receipt neither listed nor stored is left alone.
    bool removeReceiptIfEmpty(const QString& receiptUuid, qint64 now, const QList<ReceiptItem>& items,
                              QList<Receipt>& receipts);
    // The live recipe changes of `source` moved to `item`, priced for the item's quantity.
    RepricedRecipeChanges repriceRecipeChanges(const ReceiptItem& item, const ReceiptItem& source);

protected:
    IChangeReceiptItem(AppEnv* env, const AppServices& services, const QJsonObject& params, const QString& name,
                       const FlowLogSite& log);

    OrderContent recalculateContent(const QString& orderUuid, const Order& order,
                                    const QList<ReceiptItem>& changedItems,
                                    const QList<ReceiptItemRecipeChange>& changedRecipeChanges, int menuId,
                                    int recipeId, OrderContent* stored, bool changedRowsOnly = false);

    // The stored rows of a record class with these uuids, deleted ones included.
    template <class T>
    static QList<T> storedByUuids(const QStringList& uuids);

    DiscountModel* discountModel;
    SyncModel* syncModel;
};

template <class T>
QList<T> IChangeReceiptItem::storedByUuids(const QStringList& uuids)
{
    constexpr int Chunk = 500;
    QList<T> rows;
    for (qsizetype start = 0; start < uuids.size(); start += Chunk) {
        const QStringList part = uuids.mid(start, Chunk);
        QStringList marks;
        QVariantList values;
        for (const QString& uuid : part) {
            marks << QStringLiteral("?");
            values << ReaderQuery::text(uuid);
        }
        rows += ReaderQuery::list<T>(QStringLiteral("SELECT * FROM `%1` WHERE uuid IN (%2)")
                                         .arg(T::staticTableName, marks.join(QStringLiteral(", "))),
                                     values)
                    .result();
    }
    return rows;
}
