#pragma once

#include "services/logs/ilogservice.h"

class AppEnv;
class VLAPI;

// Stores the log lines in the log store and uploads them to the cloud.
//
// Not yet doing its work: this edition holds the shell only — run() starts no
// writer and no upload.
class LogService : public ILogService
{
    Q_OBJECT
public:
    LogService(VLAPI* api, AppEnv* env, QObject* parent = nullptr);

public slots:
    void run() override;
    void stop() override;

private:
    VLAPI* m_api;
    AppEnv* m_env;
};
