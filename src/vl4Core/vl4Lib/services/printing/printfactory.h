#pragma once

#include "devices/printing/baseprintfactory.h"
#include "repos/devicerowreader.h"

#include <QMetaType>

class SyncModel;

namespace Printing {

class SyncPrinterDevice;

// The terminal's printers (table "printer") as the printer list of the
// settings screen and the router of printed documents. Every stored change
// of a printer is written with its outbox row in one transaction before the
// list changes; a failed write (row or outbox) leaves the list as it was and
// reaches the caller (a printer's own saved change is logged).
//
// GUI thread: every call and every list change; the SQL runs on the pool.
class PrintFactory : public BasePrintFactory
{
    Q_OBJECT
public:
    PrintFactory(SyncModel* outbox, Kkt::BaseFactory* registers, QObject* parent = nullptr);

    // Purges the rows marked deleted, loads the rows of this terminal's user
    // and of none (rows of an unknown type are skipped) in one model reset;
    // a load that ends after a later one is dropped.
    QFuture<void> update() override;
    QFuture<IPrinterDevice*> upsertInsert(IPrinterDevice* device) override;
    QFuture<IPrinterDevice*> upsertUpdate(IPrinterDevice* device, int row) override;
    QFuture<void> updateDevice(IPrinterDevice* device) override;
    QFuture<void> removeDevice(IPrinterDevice* device) override;

private:
    // The list built anew from the rows (a model reset).
    void rebuild(const QList<SyncPrinterDevice>& loaded);
    QFuture<void> store(const SyncPrinterDevice& record, bool insert, std::function<void()> listStep);

    SyncModel* m_outbox;
    DeviceRowReader m_reader;
};

} // namespace Printing

Q_DECLARE_METATYPE(Printing::PrintFactory*)
