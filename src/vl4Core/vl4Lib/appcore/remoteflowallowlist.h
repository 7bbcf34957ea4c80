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
// Each allowed flow names the operation of the user rights (UserRights) that
// the device's user must hold for it; some need none.
class RemoteFlowAllowList
{
public:
    static bool isAllowed(const QString& flowName);
    static const QStringList& flows();

    // The right an allowed flow needs with these arguments (the warehouse
    // flows: the one of the document type in "tableName"); empty when it
    // needs none or is not allowed.
    static QString operationFor(const QString& flowName, const QJsonObject& args);
};
