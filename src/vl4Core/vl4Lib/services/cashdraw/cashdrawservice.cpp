#include "services/cashdraw/cashdrawservice.h"

CashdrawService::CashdrawService(Kkt::Service* kkt, Printing::PrintService* print, QObject* parent)
    : ICashdrawService(parent), m_kkt(kkt), m_print(print)
{
}

void CashdrawService::run() {}

void CashdrawService::stop() {}
