#pragma once

#include "flows/receiptitem/kitchenticketprinter.h"
#include "services/device/checkturn.h"
#include "services/printing/iprintservice.h"
#include "services/printing/printfactory.h"
#include "services/printing/printsettings.h"

#include <QJSValue>
#include <QPointer>

#include <memory>

class AppEnv;

namespace Kkt {
class Service;
}

namespace Printing {

class IBarcodeRenderer;

// The application's one printing service. Every printed document passes
// through it: the print flows, the kitchen tickets of the in-work flow, the
// card-payment slip and the test page. It owns the printer list (property
// "factory") and the printer form ("settings") of the settings screen, loads
// the printers at start (with retries) and installs the barcode renderer.
//
// print() may be called from any thread: the printer list is consulted on
// its own (GUI) thread. Script callbacks are called on the GUI thread only,
// once per call (an invalid printer form answers too).
class PrintService : public IPrintService, public IKitchenTicketPrinter
{
    Q_OBJECT
    Q_PROPERTY(Printing::PrintSettings* settings READ settings NOTIFY settingsChanged)
    Q_PROPERTY(Printing::PrintFactory* factory READ factory NOTIFY factoryChanged)
public:
    PrintService(AppEnv* env, Kkt::Service* kktService, QObject* parent = nullptr);
    ~PrintService() override;

    QFuture<void> print(QSharedPointer<Printing::AbstractPrintableDocument> doc) override;
    QFuture<void> openCashdrawer() override;
    PrintFactory* factory() override { return &m_factory; }
    PrintSettings* settings() { return &m_settings; }

    // Kitchen tickets (the in-work flow, on its pool thread): whether a
    // printer serves the ticket's department, and the ticket printed there.
    bool canPrintKitchenTicket(const KitchenTicket& ticket) override;
    QFuture<void> printKitchenTicket(const KitchenTicket& ticket) override;

public slots:
    void run() override;
    void stop() override;
    void edit(QString uuid, QJSValue cb);
    void add();
    void save(bool needCheck, QJSValue cb);
    // "Отмена" of a save with a check: the printer under check gives up its
    // test page (IPrinterDevice::cancelPrint), dropping the connection it is
    // making; the save's answer then comes as that of a failed check.
    void cancelCheck();
    void remove(QString uuid, QJSValue cb);
    void runAction(QString uuid, QString type, QJSValue cb);
    QFuture<void> printAcquiringSlip(QString escapedText) override;

signals:
    void settingsChanged();
    void factoryChanged();

private:
    void endCheck();

    AppEnv* m_env;
    Kkt::Service* m_kkt;
    PrintFactory m_factory;
    PrintSettings m_settings;
    std::unique_ptr<IBarcodeRenderer> m_renderer;
    // The printer whose check is under way and its test page.
    QPointer<IPrinterDevice> m_checked;
    QSharedPointer<AbstractPrintableDocument> m_checkDoc;
    CheckTurn m_checkTurn;
};

} // namespace Printing
