#pragma once

#include "services/kkt/ifiscalkktservice.h"

class AppEnv;
class CodeCheckService;
class LogicService;

namespace Kkt {
class Service;
}

// Fiscal documents on the registers.
//
// Not yet doing its work: this edition holds the shell only.
class FiscalKktService : public IFiscalKktService
{
    Q_OBJECT
public:
    FiscalKktService(AppEnv* env, Kkt::Service* kkt, CodeCheckService* codeCheck, LogicService* logic,
                     QObject* parent = nullptr);

public slots:
    void run() override;
    void stop() override;

private:
    AppEnv* m_env;
    Kkt::Service* m_kkt;
    CodeCheckService* m_codeCheck;
    LogicService* m_logic;
};
