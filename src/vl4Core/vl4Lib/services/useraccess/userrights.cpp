/*
 * Maps operation names to positions in the access text and reads the decision from the character
 * found there. The decide() overloads go from user to text to position and end in decideAt(),
 * which callers that already know the position use directly.
 */
#include "services/useraccess/userrights.h"

#include "entities/user.h"

const QList<QPair<QString, int>>& UserRights::operations()
{
    // Rows need not be sorted by position, because lookups go by name.
    static const QList<QPair<QString, int>> table{
        {QStringLiteral("open_shift"), 0},
        {QStringLiteral("close_shift"), 1},
        {QStringLiteral("open_personal_shift"), 2},
        {QStringLiteral("remove_db"), 6},
        {QStringLiteral("exit_from_app"), 7},
        {QStringLiteral("create_order"), 8},
        {QStringLiteral("edit_order"), 9},
        {QStringLiteral("remove_order"), 10},
        {QStringLiteral("payment_order"), 11},
        {QStringLiteral("interaction_with_devices"), 12},
        {QStringLiteral("order_dangerous_operation"), 15},
        {QStringLiteral("create_transaction"), 13},
        {QStringLiteral("return_order"), 16},
        {QStringLiteral("edit_openned_keg"), 17},
        {QStringLiteral("edit_menu"), 18},
        {QStringLiteral("crud_invoice"), 19},
        {QStringLiteral("crud_writeoff"), 20},
        {QStringLiteral("crud_inventory"), 21},
    };
    return table;
}

const QList<QPair<QString, int>>& UserRights::views()
{
    // These positions fill the gaps of the operation table: together the two tables use 0 to 22
    // once each, so a new operation must not take one of them.
    static const QList<QPair<QString, int>> table{
        {QStringLiteral("view_stats_shifts"), 3},
        {QStringLiteral("view_other_personal_shift"), 4},
        {QStringLiteral("view_other_receipt"), 5},
        {QStringLiteral("view_transaction"), 14},
        {QStringLiteral("view_warehouse_reports"), 22},
    };
    return table;
}

int UserRights::position(const QString& operation)
{
    for (const auto& [name, position] : operations()) {
        if (name == operation)
            return position;
    }
    return -1;
}

UserRights::Decision UserRights::decideAt(const QString& access, int position)
{
    // The bounds check comes before at(), which requires a valid index. For the text "aa",
    // position 2 is already refused.
    if (position < 0 || position >= access.size())
        return Refused;
    // Case matters: "A" refuses.
    switch (access.at(position).unicode()) {
    case u'a': return Granted;
    case u'i': return NeedsConfirmation;
    default: return Refused;
    }
}

UserRights::Decision UserRights::decide(const QString& access, const QString& operation)
{
    const int at = position(operation);
    // Undefined means there was nothing to decide on. The text "a" with close_shift (position 1)
    // is Refused instead, because a text exists but is too short.
    if (at < 0 || access.isEmpty())
        return Undefined;
    return decideAt(access, at);
}

UserRights::Decision UserRights::decide(const User& user, const QString& operation)
{
    return decide(user.access, operation);
}
