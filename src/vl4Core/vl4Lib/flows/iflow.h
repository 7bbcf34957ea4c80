#pragma once

#include "appcore/appservices.h"
#include "entities/user.h"
#include "flows/staticregistry.h"

#include <QFuture>
#include <QJSValue>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>

class AppEnv;

// One action the terminal performs on request, created from a flow key and
// its JSON arguments. run() is called once; its future finishes with one
// result list: a list whose first value is true in the JavaScript sense is a
// failure (message, then description), any other list a success. A flow
// catches its own AppException failures and reports them in the list. The
// flow object stays alive until its future has finished.
class IFlow
{
public:
    IFlow(AppEnv* env, const AppServices& services, const QJsonObject& params, const QString& name = QString());
    virtual ~IFlow();

    IFlow(const IFlow&) = delete;
    IFlow& operator=(const IFlow&) = delete;

    virtual QFuture<QList<QJSValue>> run() = 0;

    // Makes the flow act for `user` instead of the terminal's signed-in user
    // (a flow run for another device); call before run().
    void setActingUser(const User& user) { m_actingUser = user; }

protected:
    // The user the flow acts for: the one set by setActingUser, else the
    // signed-in user.
    User currentUser() const;
    // The acting user's id when one was set, else 0.
    int actingUserId() const { return m_actingUser.isValid() ? m_actingUser.id : 0; }

    AppEnv* env;
    QJsonObject params;
    UserAccessService* userAccessService;
    BusinessAccessService* businessAccessService;
    Kkt::Service* kktService;
    Printing::PrintService* printService;
    AcquiringService* acquiringService;
    ScanService* scanService;
    MathCoreService* mathCoreService;
    LogicService* logicService;
    DocsInBoxEgaisService* docsInBoxEgaisService;
    DocsInBoxMarkingService* docsInBoxMarkingService;
    QString name;

private:
    User m_actingUser;
};

// Builds a new flow (owned by the caller) from the environment, the services
// and the arguments.
using FlowCreator = std::function<IFlow*(AppEnv* env, const AppServices& services, QJsonObject params)>;
using FlowRegistry = StaticRegistry<IFlow, FlowCreator>;

// Registers a flow class under its key at static initialisation, and defines
// the anchor function vlFlowAnchor_<Class>() that the flow list in
// flows/flowregistrations.cpp calls, so that the linker keeps the flow's object
// file (and with it this registrar) when it links the static library.
#define VL_REGISTER_FLOW(Class, key)                                                                   \
    namespace {                                                                                        \
    class _Reg_##Class                                                                                 \
    {                                                                                                  \
    public:                                                                                            \
        _Reg_##Class()                                                                                 \
        {                                                                                              \
            FlowRegistry::add(QStringLiteral(key),                                                     \
                              [](AppEnv* env, const AppServices& services, QJsonObject params) -> IFlow* { \
                                  return new Class(env, services, params);                             \
                              });                                                                      \
        }                                                                                              \
    };                                                                                                 \
    const _Reg_##Class _reg_##Class##_instance;                                                        \
    }                                                                                                  \
    void vlFlowAnchor_##Class() {}

// Declares the anchor of a flow registered elsewhere (for the flow list).
#define VL_DECLARE_FLOW_ANCHOR(Class) void vlFlowAnchor_##Class();
