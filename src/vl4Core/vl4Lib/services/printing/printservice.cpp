#include "services/printing/printservice.h"

namespace Printing {

PrintService::PrintService(AppEnv* env, Kkt::Service* kkt, QObject* parent) : IPrintService(parent), m_env(env), m_kkt(kkt)
{
}

void PrintService::run() {}

void PrintService::stop() {}

QFuture<void> PrintService::printAcquiringSlip(QString slip)
{
    Q_UNUSED(slip)
    return QtFuture::makeReadyFuture();
}

} // namespace Printing
