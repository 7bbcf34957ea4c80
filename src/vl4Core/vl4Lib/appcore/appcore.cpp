#include "appcore/appcore.h"

#include "appcore/quitsequence.h"
#include "appcore/remoteflowuser.h"
#include "utils/logmessage.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

namespace {

constexpr int PushWindowSeconds = 300;

} // namespace

AppCore::AppCore(QObject* parent)
    : QObject(parent),
      env(nullptr),
      api(nullptr),
      dbService(this),
      envService(&env, this),
      logicService(&env, nullptr),
      syncDBService(&api, &env, this),
      localSyncDBService(&env, &logicService, this),
      waiterSyncDBService(&env, &logicService, this),
      rotationDBService(&env, this),
      logService(&api, &env, this),
      apiService(&env, &api, this),
      mathCoreService(&env, &logicService, this),
      userAccessService(&env, this),
      businessAccessService(&env, &logicService, this),
      updateTerminalService(&env, this),
      scanService(nullptr),
      remoteControlService(&env, this),
      crashDumpService(&env, &api, nullptr),
      kktService(&env, this),
      acquiringService(this),
      orderScreenAppService(nullptr),
      printService(&env, &kktService, this),
      docsInBoxEgaisService(nullptr),
      docsInBoxMarkingService(nullptr),
      codeCheckService(nullptr),
      fiscalKktService(&env, &kktService, &codeCheckService, &logicService, this),
      cashdrawService(&kktService, &printService, this),
      scaleService(nullptr),
      deviceService(nullptr),
      services(bundle(*this)),
      pushDecimator(PushWindowSeconds),
      flowDispatcher(&env, &services),
      remoteDispatcher(&waiterSyncDBService, this)
{
    qRegisterMetaType<PushType>();
    qRegisterMetaType<std::function<void(bool)>>();
    FlowResult::registerMetaTypes();

    setUpThreadPool(QThreadPool::globalInstance());
    ILogService::setInstance(&logService);

    dbService.run();
    envService.run();
    userAccessService.run();
    businessAccessService.run();

    QMetaObject::invokeMethod(this, [this] { runLogService(); }, Qt::QueuedConnection);

    connectServices();
}

AppCore::~AppCore() = default;

AppServices AppCore::bundle(AppCore& core)
{
    AppServices s;
    s.dbService = &core.dbService;
    s.envService = &core.envService;
    s.syncDBService = &core.syncDBService;
    s.kktService = &core.kktService;
    s.printService = &core.printService;
    s.cashdrawService = &core.cashdrawService;
    s.fiscalKktService = &core.fiscalKktService;
    s.codeCheckService = &core.codeCheckService;
    s.rotationDBService = &core.rotationDBService;
    s.logService = &core.logService;
    s.apiService = &core.apiService;
    s.mathCoreService = &core.mathCoreService;
    s.scanService = &core.scanService;
    s.scaleService = &core.scaleService;
    s.acquiringService = &core.acquiringService;
    s.businessAccessService = &core.businessAccessService;
    s.userAccessService = &core.userAccessService;
    s.crashDumpService = &core.crashDumpService;
    s.logicService = &core.logicService;
    s.docsInBoxEgaisService = &core.docsInBoxEgaisService;
    s.docsInBoxMarkingService = &core.docsInBoxMarkingService;
    s.orderScreenAppService = &core.orderScreenAppService;
    s.updateTerminalService = &core.updateTerminalService;
    s.localSyncDBService = &core.localSyncDBService;
    return s;
}

void AppCore::connectServices()
{
    connect(&apiService, &IPointService::logged, this, &AppCore::sync);
    connect(&env, &AppEnv::updateEnv, &envService, &ENVService::run);

    for (ISyncDBService* syncService :
         std::initializer_list<ISyncDBService*>{&syncDBService, &localSyncDBService, &waiterSyncDBService}) {
        connect(syncService, &ISyncDBService::firstSyncFinished, this, &AppCore::run);
        connect(syncService, &ISyncDBService::firstSyncFinished, &env, &AppEnv::updateAllModels);
        connect(syncService, &ISyncDBService::tableSynced, &env, &AppEnv::updateModel);
        connect(syncService, &ISyncDBService::updateEnvEntity, &envService, &ENVService::updateEnvEntities);
    }

    connect(&waiterSyncDBService, &ILocalSyncDbService::runFlow, this, &AppCore::runRemoteDispatch);
    connect(&localSyncDBService, &ILocalSyncDbService::runFlow, this, &AppCore::runRemoteDispatch);
    connect(&env, &AppEnv::updateEnvEntity, &envService, &ENVService::updateEnvEntities);

    for (IService* service : services.list()) {
        connect(service, &IService::error, this, &AppCore::error);
        connect(service, &IService::push, this, &AppCore::pushDecimation);
        connect(service, &IService::request, this, &AppCore::request);
    }

    connect(&codeCheckService, &CodeCheckService::addReceitItem, this, &AppCore::addReceiptItem);
    connect(&env, &AppEnv::logOut, &localSyncDBService, &LocalSyncDBService::stop);
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &AppCore::prepareQuit);
    connect(&acquiringService, &AcquiringService::print, &printService, &Printing::IPrintService::printAcquiringSlip);
}

void AppCore::setUpThreadPool(QThreadPool* pool)
{
    if (!pool)
        return;
    const int count = pool->maxThreadCount();
    if (count <= 5)
        pool->setMaxThreadCount(count * 2);
    pool->setExpiryTimeout(-1);
}

void AppCore::answerRequest(bool result, const QVariant& callback)
{
    if (!callback.canConvert<std::function<void(bool)>>())
        return;
    const auto function = callback.value<std::function<void(bool)>>();
    if (function)
        function(result);
}

void AppCore::runLogService()
{
    logService.run();
}

void AppCore::runBackSync()
{
    syncDBService.run();
}

void AppCore::runLocalSync()
{
    localSyncDBService.run();
}

void AppCore::sync()
{
    runBackSync();
}

void AppCore::run()
{
    if (m_quitting)
        return;
    runLocalSync();
    envService.run();
    apiService.run();
    rotationDBService.run();
    crashDumpService.run();
    kktService.run();
    cashdrawService.run();
    printService.run();
    updateTerminalService.run();
}

void AppCore::pushDecimation(int type, QString messasge, bool force)
{
    const QString text = PushDecimator::cut(messasge);
    if (force || !pushDecimator.isDuplicate(text))
        emit push(type, text);
}

void AppCore::prepareQuit()
{
    m_quitting = true;
    QuitSequence::run(&localSyncDBService, env.syncModel.rowCount(), [this] { syncDBService.flush(); },
                      services.list(), QuitSequence::CloudGraceMs);
}

void AppCore::approveRequest(bool result, QVariant callback)
{
    answerRequest(result, callback);
}

void AppCore::setWindowSize(double width, double height, double dpi, int orientation)
{
    api.setScreenInfo(width, height, dpi, orientation);
}

void AppCore::dispatch(QString name, QJsonObject args, QJSValue callback)
{
    flowDispatcher.dispatch(name, args, callback);
}

QFuture<FlowResult> AppCore::dispatch(QString name, QJsonObject args)
{
    return flowDispatcher.dispatch(name, args);
}

void AppCore::remoteDispatch(QString name, QJsonObject args, QJSValue cb)
{
    // The terminal that runs the flow acts for the user signed in here.
    const QJsonObject stamped = RemoteFlowUser::stamp(args, env.currentUser.value().id);
    remoteDispatcher.remoteDispatch(name, stamped, [cb](const QString& message, const QString& description) mutable {
        if (cb.isCallable())
            cb.call({QJSValue(message), QJSValue(description)});
        cb = QJSValue();
    });
}

void AppCore::runRemoteDispatch(QString flowName, QJsonObject args, QSharedPointer<QPromise<FlowResult>> promise)
{
    flowDispatcher.runRemoteDispatch(flowName, args, promise);
}

void AppCore::addReceiptItem(QSharedPointer<QPromise<FlowResult>> promise, QJsonObject data)
{
    flowDispatcher.addReceiptItem(promise, data);
}
