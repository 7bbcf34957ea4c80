#pragma once

#include "services/syncdb/ilocalsyncdbservice.h"

class AppEnv;
class LogicService;

// A waiter device's link to the master terminal. The kitchen terminal builds
// it but never runs it, so here it has no client to send through.
//
// Not yet doing its work: this edition holds the shell only — there is no
// WebSocket client; sendRunFlow() sends nothing.
class WaiterSyncDBService : public ILocalSyncDbService
{
    Q_OBJECT
public:
    WaiterSyncDBService(AppEnv* env, LogicService* logic, QObject* parent = nullptr);

    // True in demo mode (the "waiter-config" host is "demodata") or while the
    // client reports the link up.
    bool isConnect() override;

    // Sends the run-flow request through the client and returns its request
    // id; an empty text when there is no client (nothing is sent).
    QString sendRunFlow(const QString& flowName, const QJsonObject& args) override;

public slots:
    void run() override;
    void stop() override;

private:
    AppEnv* m_env;
    LogicService* m_logic;
};
