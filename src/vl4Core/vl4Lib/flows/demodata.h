#pragma once

#include <QString>
#include <QStringList>

// The records of demo mode: a demo user, a hall with two tables, a menu
// category with three dishes, two payment types and an open general shift,
// all with fixed ids and uuids, so that writing them again replaces the same
// rows. The demo user's PIN is the setting "demo/pin" (default "6394").
//
// Demo rows must never overwrite a venue's own data: a store that holds any
// user other than the demo user is refused.
class DemoData
{
public:
    static inline const QString PinSettingKey = QStringLiteral("demo/pin");
    static inline const QString DefaultPin = QStringLiteral("6394");
    static constexpr int UserId = 1;

    // The demo user's PIN: the setting, or the default when it is unset or empty.
    static QString pin();

    // Whether the store holds a user other than the demo user. Runs on the
    // calling thread's connection; throws DBException.
    static bool storeHasRealUsers();

    // Writes the demo rows in one write transaction on the calling thread's
    // connection, unless the store holds real users (checked inside the same
    // transaction). Returns false, writing nothing, on a store with real
    // users. Throws DBException when a statement fails; nothing is kept then.
    static bool write();

    // The tables write() fills.
    static QStringList tables();
};
