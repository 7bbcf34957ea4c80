#pragma once

#include "services/cashdraw/icashdrawservice.h"

namespace Kkt {
class Service;
}
namespace Printing {
class PrintService;
}

// Opens the cash drawer through a register or a printer.
//
// Not yet doing its work: this edition holds the shell only.
class CashdrawService : public ICashdrawService
{
    Q_OBJECT
public:
    CashdrawService(Kkt::Service* kkt, Printing::PrintService* print, QObject* parent = nullptr);

public slots:
    void run() override;
    void stop() override;

private:
    Kkt::Service* m_kkt;
    Printing::PrintService* m_print;
};
