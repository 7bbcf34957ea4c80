#pragma once

#include "appcore/iservice.h"

class AppEnv;

// Updates of the terminal program. Does nothing in this edition.
class UpdateTerminalService : public IService
{
    Q_OBJECT
public:
    explicit UpdateTerminalService(AppEnv* env, QObject* parent = nullptr);

public slots:
    void run() override;
    void stop() override;

private:
    AppEnv* m_env;
};
