#pragma once

#include "api/vlapi.h"
#include "api/vlapiservice.h"
#include "appcore/appenv.h"
#include "appcore/appservices.h"
#include "appcore/flowdispatcher.h"
#include "appcore/flowresult.h"
#include "appcore/pushdecimator.h"
#include "appcore/remotedispatcher.h"
#include "repos/logicservice.h"
#include "services/acquiring/acquiringservice.h"
#include "services/businessaccessservice.h"
#include "services/cashdraw/cashdrawservice.h"
#include "services/codecheck/codecheckservice.h"
#include "services/crashdump/crashdumpservice.h"
#include "services/db/dbservice.h"
#include "services/device/deviceservice.h"
#include "services/docsinbox/docsinboxegaisservice.h"
#include "services/docsinbox/docsinboxmarkingservice.h"
#include "services/env/envservice.h"
#include "services/kkt/fiscalkktservice.h"
#include "services/kkt/service.h"
#include "services/logs/logservice.h"
#include "services/mathcore/mathcoreservice.h"
#include "services/orderscreenapp/orderscreenappservice.h"
#include "services/printing/printservice.h"
#include "services/remotecontrol/remotecontrolservice.h"
#include "services/rotationdb/rotationdbservice.h"
#include "services/scale/scaleservice.h"
#include "services/scan/scanservice.h"
#include "services/syncdb/backsyncdbservice.h"
#include "services/syncdb/localsyncdbservice.h"
#include "services/syncdb/waitersyncdbservice.h"
#include "services/updateterminal/updateterminalservice.h"
#include "services/useraccess/useraccessservice.h"

#include <QFuture>
#include <QJSValue>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

class QThreadPool;

// The composition root of the terminal: builds the shared environment, the
// cloud API client and every service, starts them in stages, runs named flows
// for the screens and for waiter devices, and relays the services' notices
// (error, push through a repeat filter, request) to the user interface.
// Created once, on the GUI thread.
class AppCore : public QObject
{
    Q_OBJECT
public:
    explicit AppCore(QObject* parent = nullptr);
    ~AppCore() override;

    // Doubles the pool's maximum thread count when it is 5 or less, and keeps
    // its threads once started: each holds its own store connection with its
    // prepared statements (DbConnectionManager, AsyncSQLQuery), which a thread
    // gone after Qt's 30 s without work would open and prepare anew for the
    // first flow or read after a pause (milliseconds against a fraction of one).
    static void setUpThreadPool(QThreadPool* pool);
    // Calls the std::function<void(bool)> a request carried; ignores anything else.
    static void answerRequest(bool result, const QVariant& callback);

    RemoteDispatcher& remote() { return remoteDispatcher; }

signals:
    void error(QString title, QString message);
    void push(int type, QString messasge);
    void request(QString title, QString message, std::function<void(bool)> callback);

private slots:
    void sync();
    void pushDecimation(int type, QString messasge, bool force);
    void addReceiptItem(QSharedPointer<QPromise<FlowResult>> promise, QJsonObject data);
    void prepareQuit();
    void runRemoteDispatch(QString flowName, QJsonObject args, QSharedPointer<QPromise<FlowResult>> promise);

public slots:
    // Starts the services that wait for the first sync (on every call),
    // unless the program has begun to quit: the quit's last sync ends a first
    // sync too, and services started then would only leave work behind that
    // no event loop runs any more.
    void run();
    void approveRequest(bool result, QVariant callback);
    void setWindowSize(double width, double height, double dpi, int orientation);
    void dispatch(QString name, QJsonObject args, QJSValue callback);
    QFuture<FlowResult> dispatch(QString name, QJsonObject args);
    void remoteDispatch(QString name, QJsonObject args, QJSValue cb = QJSValue());

protected:
    virtual void runLogService();
    virtual void runBackSync();
    virtual void runLocalSync();

public:
    // Built in this order, destroyed in the reverse order.
    AppEnv env;
    VLAPI api;
    DBService dbService;
    ENVService envService;
    LogicService logicService;
    BackSyncDBService syncDBService;
    LocalSyncDBService localSyncDBService;
    WaiterSyncDBService waiterSyncDBService;
    RotationDBService rotationDBService;
    LogService logService;
    VLApiService apiService;
    MathCoreService mathCoreService;
    UserAccessService userAccessService;
    BusinessAccessService businessAccessService;
    UpdateTerminalService updateTerminalService;
    ScanService scanService;
    RemoteControlService remoteControlService;
    CrashDumpService crashDumpService;
    Kkt::Service kktService;
    AcquiringService acquiringService;
    OrderScreenAppService orderScreenAppService;
    Printing::PrintService printService;
    DocsInBoxEgaisService docsInBoxEgaisService;
    DocsInBoxMarkingService docsInBoxMarkingService;
    CodeCheckService codeCheckService;
    FiscalKktService fiscalKktService;
    CashdrawService cashdrawService;
    ScaleService scaleService;
    DeviceService deviceService;
    AppServices services;
    PushDecimator pushDecimator;

private:
    static AppServices bundle(AppCore& core);
    void connectServices();

    FlowDispatcher flowDispatcher;
    RemoteDispatcher remoteDispatcher;
    bool m_quitting = false;
};
