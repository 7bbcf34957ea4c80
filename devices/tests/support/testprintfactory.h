/*
 * Keeps a printer list for tests in which inserts, replacements and removals are handed to `store`
 * as functions, so the list changes when the store runs them. `add` goes past the store and has
 * the device listed by the time it returns.
 */
#pragma once

#include "heldstore.h"

#include "devices/printing/baseprintfactory.h"
#include "devices/printing/printers/iprinterdevice.h"

// The printer list with an in-memory store.
class TestPrintFactory : public Printing::BasePrintFactory
{
    Q_OBJECT
public:
    using Printing::BasePrintFactory::BasePrintFactory;

    QFuture<void> update() override { return QtFuture::makeReadyFuture(); }
    QFuture<Printing::IPrinterDevice*> upsertInsert(Printing::IPrinterDevice* device) override
    {
        return store.write<Printing::IPrinterDevice*>(this, [this, device] {
            appendDevice(device);
            return device;
        });
    }
    QFuture<Printing::IPrinterDevice*> upsertUpdate(Printing::IPrinterDevice* device, int row) override
    {
        return store.write<Printing::IPrinterDevice*>(this, [this, device, row] {
            // The row is the caller's, captured at the call and not looked up again here.
            replaceDevice(row, device);
            return device;
        });
    }
    QFuture<void> updateDevice(Printing::IPrinterDevice* device) override
    {
        // Counted at the call, before the store is asked, whatever becomes of the write.
        ++updates;
        return store.write<void>(this, [this, device] {
            // Found by uuid when the write runs, so the row is the current one; the empty role
            // list below means every role may have changed.
            const int row = indexOfUuid(device->uuid);
            emit dataChanged(index(row), index(row), {});
        });
    }
    QFuture<void> removeDevice(Printing::IPrinterDevice* device) override
    {
        return store.write<void>(this, [this, device] { takeDevice(device); });
    }

    // A printer built elsewhere, wired and listed at once.
    void add(Printing::IPrinterDevice* device)
    {
        connectDevice(device);
        appendDevice(device);
    }

    HeldStore store;
    int updates = 0;
};
