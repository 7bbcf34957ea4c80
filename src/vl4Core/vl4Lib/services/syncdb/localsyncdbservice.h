#pragma once

#include "services/syncdb/ilocalsyncdbservice.h"

class AppEnv;
class LogicService;

// Terminal-to-terminal sync over MQTT or WebSocket peers, chosen by the
// "local-sync-config" section.
//
// Not yet doing its work: this edition holds the shell only — run() creates
// no transport, so none of the signals is emitted.
class LocalSyncDBService : public ILocalSyncDbService
{
    Q_OBJECT
public:
    LocalSyncDBService(AppEnv* env, LogicService* logic, QObject* parent = nullptr);

    bool isConnect() override;

public slots:
    void run() override;
    void stop() override;

private:
    AppEnv* m_env;
    LogicService* m_logic;
};
