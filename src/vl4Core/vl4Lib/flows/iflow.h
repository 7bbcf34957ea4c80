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

    // Runs the flow for another device's signed-in user: the records it
    // writes and their outbox rows name that user instead of the one signed
    // in on this terminal. Called before run().
    void actFor(const User& user);
    // Whether the flow runs for another device's user.
    bool actsForPeer() const { return m_actsForPeer; }

protected:
    // The user the flow acts for: the peer's user (actFor), else the user
    // signed in on this terminal (an empty user when none is).
    User actingUser() const;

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
    User m_peerUser;
    bool m_actsForPeer = false;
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
