#pragma once

#include "services/cashdraw/cashdrawmodel.h"
#include "services/cashdraw/icashdrawservice.h"

#include <QJSValue>

namespace Kkt {
class Service;
class KktFactory;
}
namespace Printing {
class PrintService;
class PrintFactory;
}

// One list of every device that can open a cash drawer (property "model":
// the registers whose settings say they have a drawer, then the printers
// that can open one), rebuilt whenever either device list changes, and the
// opening of a drawer: a register by a cash-drawer task, a printer by asking
// it. GUI thread; callbacks on the GUI thread.
class CashdrawService : public ICashdrawService
{
    Q_OBJECT
    Q_PROPERTY(CashdrawModel* model READ model NOTIFY modelChanged)
public:
    CashdrawService(Kkt::Service* kkt, Printing::PrintService* print, QObject* parent = nullptr);

    CashdrawModel* model() { return &m_model; }
    void open(const QString& uuid) override;

public slots:
    void run() override;
    void stop() override;
    // Opens the drawer of the device in the model's row. A register: the
    // callback gets true when it refused, false when it opened. A printer:
    // the callback gets no arguments once asked. A row outside the model, or
    // a device no longer listed: the callback gets "Устройство не найдено".
    void open(int row, QJSValue cb);

signals:
    void modelChanged();

private slots:
    void updateModel();

private:
    Kkt::KktFactory* m_registers;
    Printing::PrintFactory* m_printers;
    CashdrawModel m_model;
};
