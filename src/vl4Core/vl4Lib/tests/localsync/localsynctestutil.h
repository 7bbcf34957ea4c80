#pragma once

#include "eventwait.h"
#include "services/db/migrations/cumulativemigration/cumulativemigration.h"
#include "services/syncdb/localsynctimings.h"
#include "tempstore.h"
#include "utils/networkutils.h"

#include <QCoreApplication>
#include <QFuture>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

namespace localsynctest {

// Turns the event loop until the condition holds or the time is up.
template <class Condition>
bool waitFor(Condition condition, int ms = 30000)
{
    return testwait::waitUntil(condition, ms);
}

// The object as the compact text of one frame.
inline QString compactJson(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

template <class T>
bool waitForFuture(const QFuture<T>& future, int ms = 15000)
{
    return waitFor([&] { return future.isFinished(); }, ms);
}

// The host's command that sets the comment of a receipt item.
inline QString commentFlowCommand(const QString& item, const QString& comment)
{
    const QJsonObject arguments{{"uuids_array", QJsonArray{item}}, {"comment", comment}};
    return QStringLiteral("flow change_receipt_item_comment ") + compactJson(arguments);
}

inline void installSchema(const TempStore& store)
{
    CumulativeMigration schema;
    ASSERT_TRUE(schema.up(store.db()));
}

// The application's names as the kitchen build (or another edition) sets
// them; an AppEnv made afterwards reads them.
inline void setEdition(const QString& shortName)
{
    QCoreApplication* app = QCoreApplication::instance();
    app->setProperty("SHORT_APP_NAME", shortName);
    app->setProperty("LONG_APP_NAME", shortName == QLatin1String("wt") ? QStringLiteral("waiter")
                                                                       : QStringLiteral("kitchen"));
    app->setProperty("VERSION_CODE", QStringLiteral("174"));
}

// Sets the edition when constructed: a member declared before an AppEnv.
struct Edition
{
    explicit Edition(const QString& shortName) { setEdition(shortName); }
};

// Interfaces of a test on the machine: loopback alone, with a loopback
// broadcast address, so that nothing leaves the machine.
inline NetworkInterfaceInfo loopbackInterface()
{
    return LocalSyncTimings::loopbackInterface();
}

// Installs an interface list for the life of the object.
class InterfacesScope
{
public:
    explicit InterfacesScope(QList<NetworkInterfaceInfo> interfaces)
    {
        setNetworkInterfaceSource([interfaces] { return interfaces; });
    }
    ~InterfacesScope() { setNetworkInterfaceSource({}); }
};

} // namespace localsynctest
