#pragma once

#include <QString>
#include <QStringList>

// The flows another device of the venue may run on this terminal: those that
// waiter devices need (orders, receipt items, discounts, shifts, kegs,
// bookings, printing, warehouse). Everything else — sign-in, logout, database
// removal, user initialisation, service flows — is refused.
class RemoteFlowAllowList
{
public:
    static bool isAllowed(const QString& flowName);
    static const QStringList& flows();
};
