/*
 * Lays out one department's kitchen ticket from an order whose items the caller has already
 * selected. The constructor copies the order and its items, so later changes to the caller's order
 * do not reach the ticket. init() then goes over the dishes twice: first to add up the quantities
 * of those that may be merged, then to write the rows in item order with recipe, changes and
 * comment beneath each. All of this runs on the calling thread and is done by the time init()
 * returns.
 */
#include "services/printing/manufactorycheckdocument.h"

#include "devices/printing/documents/docline.h"
#include "devices/printing/documents/doctable.h"
#include "devices/printing/documents/doctext.h"
#include "devices/printing/printingexception.h"
#include "devices/shared/failedfuture.h"
#include "services/printing/documenttext.h"
#include "services/printing/quantitytext.h"

#include <QHash>

namespace Printing {

namespace {

// The type is tested before the flag, so a change of type "change" shows "*" even when is_removed
// is set.
QString sign(const PrintReceiptItem::RecipeChange& change)
{
    if (change.type == QLatin1String("change"))
        return QStringLiteral("*");
    return change.is_removed ? QStringLiteral("-") : QStringLiteral("+");
}

} // namespace

ManufactoryCheckDocument::ManufactoryCheckDocument(AppEnv* env, const PrintOrder& order, int departmentId,
                                                   const QString& departmentName, bool cancelled)
    : AbstractPrintableDocument(4, documentCurrency(env)),
      m_order(order),
      m_departmentName(departmentName),
      m_items(order.items()),
      m_cancelled(cancelled)
{
    // The parameter hides the inherited member of the same name; without this-> the line would
    // assign the parameter to itself.
    this->departmentId = departmentId;
}

QFuture<void> ManufactoryCheckDocument::init()
{
    // Tested before the first append, so a ticket that fails here has gained no lines.
    if (m_items.isEmpty())
        return KktPrintingShared::failedFuture<void>(PrintingException(6));

    const QString dateFormat = QStringLiteral("dd.MM.yyyy hh:mm");
    const QString heading = m_cancelled ? QStringLiteral("Отмена блюда ") : QStringLiteral("ЗАКАЗ ");
    append(new DocText(QStringLiteral(" %1 \"%2\"").arg(heading, plainText(m_departmentName).toUpper()), Qt::AlignCenter));
    append(new DocLine);
    append(new DocText(QStringLiteral("ЗАКАЗ #") + plainText(m_order.number)));
    append(new DocText(QStringLiteral("%1: %2").arg(plainText(m_order.roleDescription()), plainText(m_order.waiterName()))));
    append(new DocText(QStringLiteral("Открыт: ") + reformatDateTime(m_order.created_at, dateFormat)));
    append(new DocText(QStringLiteral("Напечатан: ") + formatDateTime(QStringLiteral("now"), dateFormat)));
    if (!m_order.tableName().isEmpty()) {
        append(new DocText(QStringLiteral("Зал: ") + plainText(m_order.hallName())));
        append(new DocText(QStringLiteral("Стол: ") + plainText(m_order.tableName())));
    }
    append(new DocLine);

    // The plain dishes of one name and recipe are added up, in thousandths,
    // and printed once where the first of them stands.
    QHash<QString, double> groups;
    // The sums must be complete before the first row is written. Quantities 1.5 and 2 of one dish
    // give 1500 + 2000 = 3500, which the second pass hands to quantityText() as 3.5.
    for (const PrintReceiptItem& item : std::as_const(m_items)) {
        if (item.isGroupable())
            groups[item.displayName()] += thousandths(item.quantity);
    }
    auto* dishes = new DocTable(0);
    for (const PrintReceiptItem& item : std::as_const(m_items)) {
        QString quantity;
        if (item.isGroupable()) {
            // The entry is erased along with its first row, so a later dish of the same group
            // finds none and is skipped: quantities 1, 2 and 1 make one row of 4.
            const auto group = groups.constFind(item.displayName());
            if (group == groups.constEnd())
                continue;
            quantity = quantityText(*group / 1000.0);
            groups.erase(group);
        } else {
            quantity = quantityText(item.quantity);
        }
        DocTableRow row;
        row.name = plainText(item.menuName());
        row.value = QStringLiteral("%1 %2").arg(quantity, plainText(item.measurement()));
        if (!item.recipeName().isEmpty())
            row.children.append(DocTableRow{QStringLiteral("(%1)").arg(plainText(item.recipeName())), {}, {}, false, false});
        for (const PrintReceiptItem::RecipeChange& change : item.recipeChanges()) {
            DocTableRow child;
            child.name = QStringLiteral("%1 %2").arg(sign(change), plainText(change.n_name));
            // A removed change shows only its sign and name; the value stays empty.
            if (!change.is_removed)
                child.value = formatQuantity(true, change.quantity);
            row.children.append(child);
        }
        if (!item.comment.isEmpty())
            row.children.append(DocTableRow{QStringLiteral("- ") + plainText(item.comment), {}, {}, false, false});
        dishes->rows.append(row);
    }
    append(dishes);
    append(new DocText(QString(), Qt::AlignCenter));
    append(new DocLine);
    if (!m_order.comment.isEmpty())
        append(new DocText(QStringLiteral("Комментарий к заказу: ") + plainText(m_order.comment)));
    append(new DocText(QStringLiteral("\n"), Qt::AlignCenter));
    append(new DocText(QStringLiteral("\n"), Qt::AlignCenter));
    return QtFuture::makeReadyFuture();
}

} // namespace Printing
