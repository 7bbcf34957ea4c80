#pragma once

#include "appcore/iservice.h"

class AppEnv;

// Removes old rows from the local store, at start and then every hour.
//
// Not yet doing its work: this edition holds the shell only — run() removes
// nothing and starts no timer.
class RotationDBService : public IService
{
    Q_OBJECT
public:
    explicit RotationDBService(AppEnv* env, QObject* parent = nullptr);

public slots:
    void run() override;
    void stop() override;

private:
    AppEnv* m_env;
};
