#pragma once

#include "services/syncdb/ilocalsyncdbservice.h"
#include "services/syncdb/localdevicemodel.h"
#include "services/syncdb/localsynctimings.h"

class AppEnv;
class LogicService;

// Terminal-to-terminal sync: the front service the application core owns and
// the screens read. It runs the transport the "local-sync-config" section
// names ("websocket": WebSocket peers found by UDP discovery; "mqtt": the
// broker of "mqtt-config"; anything else: none), relays its signals, and keeps
// the list of the venue's devices (the configured terminals and every device
// the transport hears from).
//
// With the deployment setting "local sync network" at "loopback" the transport
// keeps to this machine (DeploymentDefaults::localSyncNetwork).
//
// run() starts a transport when there is none (later calls do nothing);
// stop() stops it and lets it go, so that the next run() — after the next
// sign-in, also after the database was removed — starts the local sync again.
class LocalSyncDBService : public ILocalSyncDbService
{
    Q_OBJECT
    Q_PROPERTY(bool enable READ enable NOTIFY enableChanged)
    Q_PROPERTY(QString type READ type NOTIFY typeChanged)
    Q_PROPERTY(bool isConnect READ isConnect NOTIFY connectedChanged)
    Q_PROPERTY(bool isMaster READ isMaster NOTIFY isMasterChanged)
    Q_PROPERTY(LocalDeviceModel* deviceModel READ devices CONSTANT)
public:
    LocalSyncDBService(AppEnv* env, LogicService* logic, QObject* parent = nullptr);
    ~LocalSyncDBService() override;

    // The intervals and addresses the next transport starts with.
    void setTimings(const LocalSyncTimings& timings) { this->timings = timings; }

    bool isConnect() override;
    bool enable() const;
    QString type() const;
    bool isMaster() const { return master; }
    LocalDeviceModel* devices() { return &deviceModel; }
    ILocalSyncDbService* currentTransport() const { return transport; }

signals:
    void enableChanged();
    void typeChanged();
    void isMasterChanged();
    void generalShiftOpen();
    void generealShiftClose();

public slots:
    void run() override;
    void stop() override;

private slots:
    void reloadDevices();

private:
    void connectTransport();

    AppEnv* env;
    ILocalSyncDbService* transport = nullptr;
    LogicService* logic;
    LocalDeviceModel deviceModel;
    LocalSyncTimings timings;
    bool master = false;
};
