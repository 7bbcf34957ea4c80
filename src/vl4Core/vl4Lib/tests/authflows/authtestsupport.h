#pragma once

#include "eventwait.h"
#include "tempstore.h"

#include "appcore/appenv.h"
#include "appcore/appservices.h"
#include "flows/authflowanchors.h"
#include "flows/flowfactory.h"
#include "flows/iflow.h"
#include "repos/logicservice.h"
#include "services/businessaccessservice.h"
#include "services/db/migrations/cumulativemigration/cumulativemigration.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>
#include <QJSValue>
#include <QJsonObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out)
{
    *out << '[' << texts.join(QStringLiteral("|")).toStdString() << ']';
}

namespace authtest {

// What a sign-in flow answers when it let the user in.
inline const QStringList SignedIn{QStringLiteral("false")};

// Keeps the flows of this area linked into the test program.
inline void linkFlows()
{
    AuthFlowAnchors::linkAll();
}

using testwait::SignalCounter;
using testwait::waitFinished;
using testwait::waitUntil;

// A result list as texts: booleans as "false"/"true", strings as they are.
inline QStringList texts(const QList<QJSValue>& values)
{
    QStringList out;
    for (const QJSValue& value : values)
        out << (value.isBool() ? QString::fromLatin1(value.toBool() ? "true" : "false") : value.toString());
    return out;
}

// Creates the flow by key, runs it as the application core does and waits
// for its result list (the flow is deleted afterwards).
inline QStringList runFlow(const QString& key, AppEnv* env, const AppServices& services,
                           const QJsonObject& args = {})
{
    linkFlows();
    std::unique_ptr<IFlow> flow(FlowFactory::create(key, env, services, args));
    QFuture<QList<QJSValue>> future = flow->run();
    if (!waitFinished(future)) {
        ADD_FAILURE() << "flow " << key.toStdString() << " did not finish";
        future.waitForFinished();
    }
    if (future.isCanceled() || future.resultCount() == 0) {
        ADD_FAILURE() << "flow " << key.toStdString() << " gave no result";
        return {QStringLiteral("<no result>")};
    }
    return texts(future.result());
}

// A temporary local store with the whole schema, a shared environment, the
// readers and the business rules, as the application core wires them.
class World
{
public:
    World()
    {
        CumulativeMigration schema;
        EXPECT_TRUE(schema.up(store.db()));
        services.logicService = &logic;
        services.businessAccessService = &business;
    }

    void exec(const QString& sql, const QVariantList& values = {}) const { store.exec(sql, values); }
    QVariant scalar(const QString& sql, const QVariantList& values = {}) const { return store.scalar(sql, values); }

    void addUser(int id, const QString& pin, bool active = true, qint64 deletedAt = 0, qint64 updatedAt = 10) const
    {
        exec(QStringLiteral("INSERT INTO user_general (id, firstname, lastname, pin, is_active, created_at, "
                            "updated_at, deleted_at) VALUES (?, ?, ?, ?, ?, 1, ?, ?)"),
             {id, QStringLiteral("First%1").arg(id), QStringLiteral("Last%1").arg(id),
              pin.isNull() ? QVariant() : QVariant(pin), active ? 1 : 0, updatedAt,
              deletedAt ? QVariant(deletedAt) : QVariant()});
    }

    void addShift(const QString& uuid, const QString& type, qint64 createdAt, qint64 closedAt = 0, int userId = 0,
                  const QString& parent = QString()) const
    {
        exec(QStringLiteral("INSERT INTO shift (uuid, parent_uuid, type, number, user_id, created_at, updated_at, "
                            "closed_at) VALUES (?, ?, ?, 1, ?, ?, ?, ?)"),
             {uuid, parent.isEmpty() ? QVariant() : QVariant(parent), type, userId, createdAt, createdAt,
              closedAt ? QVariant(closedAt) : QVariant()});
    }

    void reloadUsers()
    {
        QFuture<void> reload = env.userModel.update();
        EXPECT_TRUE(waitFinished(reload));
    }

    TempStore store;
    AppEnv env;
    LogicService logic{&env};
    BusinessAccessService business{&env, &logic};
    AppServices services;
};

} // namespace authtest
