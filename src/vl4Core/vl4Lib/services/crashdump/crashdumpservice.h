#pragma once

#include "appcore/iservice.h"

class AppEnv;
class VLAPI;

// Upload of crash reports. Does nothing in this edition; it keeps the cloud
// API client it is given.
class CrashDumpService : public IService
{
    Q_OBJECT
public:
    CrashDumpService(AppEnv* env, VLAPI* api, QObject* parent = nullptr);

public slots:
    void run() override;
    void stop() override;

private:
    VLAPI* m_api;
};
