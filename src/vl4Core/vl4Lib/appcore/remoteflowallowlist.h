#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// The flows another device of the venue may run on this terminal: those that
// waiter devices need (orders, receipt items, discounts, shifts, kegs,
// bookings, printing, warehouse, and the menu marks and clients a waiter
// keeps). Everything else — sign-in, logout, database removal, user
// initialisation, service flows — is refused.
//
// Each allowed flow names, beside its entry, the operation of the user rights
// (UserRights) that the device's user must be granted for it; some need none.
class RemoteFlowAllowList
{
public:
    static bool isAllowed(const QString& flowName);
    static const QStringList& flows();

    // The right an allowed flow needs with these arguments; empty when it
    // needs none or is not allowed. The warehouse flows need the right of the
    // document type in "tableName" (crud_invoice, crud_writeoff,
    // crud_inventory); a type that is not a warehouse document of the cloud
    // (CloudResources) gives an operation no access text grants.
    static QString operationFor(const QString& flowName, const QJsonObject& args);
};
