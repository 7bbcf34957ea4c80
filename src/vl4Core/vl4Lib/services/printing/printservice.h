#pragma once

#include "services/printing/iprintservice.h"

class AppEnv;

namespace Kkt {
class Service;
}

namespace Printing {

// Builds printable documents and routes them to the printers.
//
// Not yet doing its work: this edition holds the shell only — run() loads no
// printers and printAcquiringSlip() prints nothing.
class PrintService : public IPrintService
{
    Q_OBJECT
public:
    PrintService(AppEnv* env, Kkt::Service* kkt, QObject* parent = nullptr);

public slots:
    void run() override;
    void stop() override;
    QFuture<void> printAcquiringSlip(QString slip) override;

private:
    AppEnv* m_env;
    Kkt::Service* m_kkt;
};

} // namespace Printing
