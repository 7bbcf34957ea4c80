#pragma once

#include <QList>
#include <QPair>
#include <QString>

class User;

// The layout of a staff user's access text (the `access` field of User): one
// character per position, one position per operation. "a" grants the
// operation, "i" grants it only when another user confirms with a PIN, any
// other character (or none: a text shorter than the position) refuses it.
//
// The table of operations and positions and the decision are this class's;
// the user access service (checks on this terminal, with PIN confirmation)
// and the remote flow runs (no confirmation possible) both decide through it.
class UserRights
{
public:
    enum Decision { Granted, NeedsConfirmation, Refused, Undefined };

    // The operations in table order, with their positions: open_shift 0,
    // close_shift 1, open_personal_shift 2, remove_db 6, exit_from_app 7,
    // create_order 8, edit_order 9, remove_order 10, payment_order 11,
    // interaction_with_devices 12, order_dangerous_operation 15,
    // create_transaction 13, return_order 16, edit_openned_keg 17, edit_menu 18,
    // crud_invoice 19, crud_writeoff 20, crud_inventory 21.
    static const QList<QPair<QString, int>>& operations();
    // The views: view_stats_shifts 3, view_other_personal_shift 4,
    // view_other_receipt 5, view_transaction 14, view_warehouse_reports 22.
    // No check consults them: a view name is not an operation.
    static const QList<QPair<QString, int>>& views();

    // The position of an operation; -1 when it is not in the operation table.
    static int position(const QString& operation);

    // The decision of the access character at `position`: Refused when the
    // text is shorter (a right the user was not given) or the position is
    // negative.
    static Decision decideAt(const QString& access, int position);
    // The decision of an access text on an operation: Undefined when the text
    // is empty or the operation is not listed.
    static Decision decide(const QString& access, const QString& operation);
    static Decision decide(const User& user, const QString& operation);
};
