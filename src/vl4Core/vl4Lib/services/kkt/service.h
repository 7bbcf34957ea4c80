#pragma once

#include "services/kkt/abstractservice.h"

class AppEnv;

namespace Kkt {

// Fiscal registers: the task table, the task queue and the registers.
//
// Not yet doing its work: this edition holds the shell only — run() loads no
// registers.
class Service : public AbstractService
{
    Q_OBJECT
public:
    explicit Service(AppEnv* env, QObject* parent = nullptr);

public slots:
    void run() override;
    void stop() override;

private:
    AppEnv* m_env;
};

} // namespace Kkt
