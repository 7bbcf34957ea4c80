#pragma once

#include "heldstore.h"

#include "devices/kkt/basefactory.h"
#include "devices/kkt/idevice.h"

#include <QStringList>

// The register list with an in-memory store.
class TestKktFactory : public Kkt::BaseFactory
{
    Q_OBJECT
public:
    using Kkt::BaseFactory::BaseFactory;

    QFuture<void> update() override { return QtFuture::makeReadyFuture(); }
    void updateStatus() override
    {
        for (Kkt::IDevice* device : devices())
            device->addTask(device->statusTask(), true);
    }
    QFuture<void> upsertInsert(Kkt::IDevice* device) override
    {
        return store.write<void>(this, [this, device] { appendDevice(device); });
    }
    QFuture<void> upsertyUpdate(Kkt::IDevice* device, int row) override
    {
        return store.write<void>(this, [this, device, row] { replaceDevice(row, device); });
    }
    QFuture<void> removeKkt(Kkt::IDevice* device, int) override
    {
        return store.write<void>(this, [this, device] { takeDevice(device); });
    }
    QFuture<void> insertKktIntoSync(Kkt::IDevice* device) override
    {
        synced.append(device->uuid());
        return QtFuture::makeReadyFuture();
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        return deviceRoleValue(deviceAt(index.row()), role);
    }

    // A device built elsewhere, wired and listed at once.
    void add(Kkt::IDevice* device)
    {
        connectDevice(device);
        appendDevice(device);
    }

    // Takes the device out of the list and destroys it at once, with whatever
    // it still holds (as the program's end does).
    void destroy(Kkt::IDevice* device)
    {
        QList<Kkt::IDevice*> rest = devices();
        rest.removeAll(device);
        resetDevices(rest);
        delete device;
    }

    HeldStore store;
    QStringList synced;
};
