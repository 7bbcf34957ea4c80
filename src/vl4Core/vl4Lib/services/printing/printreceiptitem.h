#pragma once

#include "entities/receiptitem.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>

class QSqlQuery;

namespace Printing {

// A receipt item as the printed documents show it: the item's row with its
// menu item's name, unit, weighing flag and department, its recipe's name
// and its recipe changes. A plain copyable value, read-only once loaded.
class PrintReceiptItem : public ReceiptItem
{
public:
    // One change of the item's recipe.
    struct RecipeChange
    {
        QString uuid;
        QString n_name;  // the ingredient's name
        QString re_name; // the ingredient recipe's name (loaded, not printed)
        int price = 0;
        int base_price = 0;
        // As stored: a fractional quantity is kept, so that it prints exactly.
        double quantity = 0;
        int total = 0;
        QString type; // "change" marks a substitution
        bool is_removed = false;
    };

    PrintReceiptItem() = default;
    // From a row of the item query: the receipt_item columns, then "name",
    // "recipe_name", "is_bulk", "measurement", "department_id" and
    // "department_name".
    explicit PrintReceiptItem(const QSqlQuery& row);

    // Loads the item's recipe changes (at once off the GUI thread, on the
    // pool from it).
    QFuture<void> init();
    // The changes of the items whose uuids are keys, read with one statement
    // for the order (the uuid bound); throws DBException.
    static QHash<QString, QList<RecipeChange>> changesOfOrder(const QString& orderUuid);

    QList<RecipeChange> recipeChanges() const { return m_changes; }
    void setRecipeChanges(const QList<RecipeChange>& changes) { m_changes = changes; }
    // "%1 (%2)" of the menu name and the recipe name: the grouping key of the
    // kitchen ticket.
    QString displayName() const;
    // No recipe changes, no comment, not sold by weight.
    bool isGroupable() const;

    QString menuName() const { return m_menuName; }
    QString recipeName() const { return m_recipeName; }
    bool isBulk() const { return m_isBulk; }
    QString measurement() const { return m_measurement; }
    int departmentId() const { return m_departmentId; }
    QString departmentName() const { return m_departmentName; }

private:
    QString m_menuName;
    QString m_recipeName;
    bool m_isBulk = false;
    QString m_measurement;
    int m_departmentId = 0;
    QString m_departmentName;
    QList<RecipeChange> m_changes;
};

} // namespace Printing
