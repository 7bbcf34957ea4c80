#pragma once

#include <QString>

// The one rule by which receipt items make the rows a cook sees, shared by
// the SQL of the kitchen screens' view models and by the status flow (one tap
// moves exactly the items of its row).
//
// Items in work (not returned, not of a return receipt) of one order make
// one row when they have the same menu position, recipe (none and 0 alike),
// deletion state, status and comment (none and empty alike), unless the item
// stands alone: a dish sold by weight, an item with recipe changes (flagged or
// with change rows), a payment object with the system code
// 31 or 33, or a nomenclature whose sale kind is set and not "simple" (an
// empty sale kind stands alone; a NULL one, or no nomenclature, is a plain
// dish, grouped like "simple").
//
// The texts are SQL over these aliases: `ri` receipt_item, `r` its receipt,
// `m` its menu row, `n` the menu row's nomenclature, `kpo` the menu row's
// payment object (joins(), each LEFT JOIN, so an item without them is a
// plain item).
class KitchenGrouping
{
public:
    // True when the item stands alone.
    static QString standsAlone();
    // The item's row key, as a list of expressions: usable as a GROUP BY list
    // and, in parentheses, as a row value compared with IS.
    static QString rowKey();
    // The items the kitchen screens list at all (in work, not returned).
    static QString listed();
    // The joins of m, n and kpo from ri.
    static QString joins();
    // An aggregate for a grouped SELECT whose other columns are then those of
    // the row's earliest item (ties: the smallest uuid), so that a row keeps
    // the same item, and with it its place and its key, from one load to the
    // next (SQLite takes the bare columns from the row of the only MIN).
    static QString firstItemOfRow();
    // A statement of the kitchen's rows: per row key, the summed quantity as
    // "group_quantity" and `columns` of the row's earliest item, over the
    // listed items of receipt_item ri joined to r, m, n, kpo and the caller's
    // `joins` that pass `where`, in the kitchen's order. `joins` and `where`
    // may carry placeholders for the caller's own arg() (the texts added here
    // carry none).
    static QString groupedRows(const QString& columns, const QString& joins, const QString& where);
    // The order of the listed rows and items: by creation time, ties broken
    // by the uuid, which never changes (a status change rewrites the item's
    // row, which would reorder items of the same second otherwise).
    static QString order();
};
