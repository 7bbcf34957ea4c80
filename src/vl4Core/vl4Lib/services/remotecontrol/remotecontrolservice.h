#pragma once

#include "appcore/iservice.h"

class AppEnv;

// Remote support: streams the screen to the support server and replays its
// input.
//
// Not yet doing its work: this edition holds the shell only — run() connects
// nowhere.
class RemoteControlService : public IService
{
    Q_OBJECT
public:
    explicit RemoteControlService(AppEnv* env, QObject* parent = nullptr);

public slots:
    void run() override;
    void stop() override;

private:
    AppEnv* m_env;
};
