#include "services/kkt/fiscalkktservice.h"

FiscalKktService::FiscalKktService(AppEnv* env, Kkt::Service* kkt, CodeCheckService* codeCheck, LogicService* logic,
                                   QObject* parent)
    : IFiscalKktService(parent), m_env(env), m_kkt(kkt), m_codeCheck(codeCheck), m_logic(logic)
{
}

void FiscalKktService::run() {}

void FiscalKktService::stop() {}
