#pragma once

#include "appcore/iservice.h"

class AppEnv;

// Rights of the signed-in user. Does nothing in this edition.
class UserAccessService : public IService
{
    Q_OBJECT
public:
    explicit UserAccessService(AppEnv* env, QObject* parent = nullptr);

public slots:
    void run() override;
    void stop() override;

private:
    AppEnv* m_env;
};
