/*
 * Keeps the list of printer objects in step with the stored printer rows. Reading goes from
 * update() through m_reader to rebuild(), which turns records into devices and swaps the list in
 * one go. Every write copies the device into a record and passes store() a list step, so the
 * visible list follows the stored row and not the other way round. Writes and loads share
 * m_reader, which is how they are coordinated. As writes run asynchronously, the list steps look
 * up devices and rows afresh instead of relying on what was true at the call.
 */
#include "services/printing/printfactory.h"

#include "devices/printing/printers/iprinterdevice.h"
#include "devices/shared/continuation.h"
#include "exceptions/appexception.h"
#include "models/syncmodel.h"
#include "repos/devicerowreader.h"
#include "repos/devicerowwriter.h"
#include "services/printing/syncprinterdevice.h"
#include "utils/logmessage.h"
#include "utils/onobjectthread.h"

#include <QPointer>
#include <QSqlQuery>

namespace Printing {

namespace {

bool isKnownType(const QString& type)
{
    return type == QLatin1String("pos") || type == QLatin1String("system") || type == QLatin1String("kkt")
           || type == QLatin1String("zpl");
}

} // namespace

PrintFactory::PrintFactory(SyncModel* outbox, Kkt::BaseFactory* registers, QObject* parent)
    : BasePrintFactory(registers, parent), m_outbox(outbox)
{
    qRegisterMetaType<Printing::PrintFactory*>();
}

QFuture<void> PrintFactory::update()
{
    return m_reader.load<SyncPrinterDevice>(
        this, DeviceRowReader::read<SyncPrinterDevice>(SyncPrinterDevice::staticTableName, userId()),
        [this](const QList<SyncPrinterDevice>& loaded) { rebuild(loaded); });
}

void PrintFactory::rebuild(const QList<SyncPrinterDevice>& loaded)
{
    QList<IPrinterDevice*> printers;
    for (const SyncPrinterDevice& record : loaded) {
        if (!isKnownType(record.type))
            continue;
        // createDevice() takes one settings object, so the type and name columns are laid over a
        // copy of the stored data and win over equal keys in it. The printer's data field gets the
        // untouched original below, which keeps these two keys from being added to it.
        QJsonObject settings = record.data;
        settings.insert(QStringLiteral("type"), record.type);
        settings.insert(QStringLiteral("name"), record.name);
        IPrinterDevice* printer = createDevice(settings);
        // A record that createDevice() makes no printer from is left out; the others still load.
        if (!printer)
            continue;
        printer->uuid = record.uuid;
        printer->terminal_user_id = record.terminal_user_id;
        printer->type = record.type;
        printer->name = record.name;
        printer->data = record.data;
        printer->created_at = record.created_at;
        printer->updated_at = record.updated_at;
        printer->deleted_at = record.deleted_at;
        connectDevice(printer);
        printers.append(printer);
    }
    resetDevices(printers);
}

QFuture<void> PrintFactory::store(const SyncPrinterDevice& record, bool insert, std::function<void()> listStep)
{
    // Both callbacks go through m_reader: the list step for this write, and update() as the way to
    // load the list again.
    return DeviceRowWriter::store(this, m_outbox, record, insert ? DeviceRowWriter::Mode::Insert : DeviceRowWriter::Mode::Update,
                                  m_reader.ownWrite(std::move(listStep), [this] { update(); }));
}

QFuture<IPrinterDevice*> PrintFactory::upsertInsert(IPrinterDevice* device)
{
    SyncPrinterDevice record;
    record.fromDevice(device);
    // The device may be destroyed while the write runs. The guard then turns null, the list step
    // does nothing and the caller's future yields a null pointer.
    const QPointer<IPrinterDevice> guarded(device);
    return vl::then(store(record, true,
                        [this, guarded] {
                            // The device may have entered the list by the time the write ends; the
                            // check keeps it from being listed twice.
                            if (guarded && !devices().contains(guarded.data()))
                                appendDevice(guarded);
                        }),
        [guarded]() -> IPrinterDevice* { return guarded.data(); });
}

QFuture<IPrinterDevice*> PrintFactory::upsertUpdate(IPrinterDevice* device, int row)
{
    // The row given at the call can be out of date when the write ends. If the printer stood at
    // row 2 and row 0 has gone meanwhile, the search by uuid finds it at row 1.
    Q_UNUSED(row)
    SyncPrinterDevice record;
    record.fromDevice(device);
    const QPointer<IPrinterDevice> guarded(device);
    const QString uuid = device->uuid;
    return vl::then(store(record, true,
                        [this, guarded, uuid] {
                            if (!guarded)
                                return;
                            // The row of the printer being replaced as it stands now.
                            int current = -1;
                            for (int at = 0; at < rowCount(); ++at) {
                                IPrinterDevice* listed = deviceAt(at);
                                // The new device carries the same uuid as the one it replaces, so
                                // it is excluded by pointer; otherwise it could be found as its
                                // own predecessor.
                                if (listed != guarded.data() && listed->uuid == uuid) {
                                    current = at;
                                    break;
                                }
                            }
                            if (current >= 0)
                                replaceDevice(current, guarded);
                            else if (!devices().contains(guarded.data()))
                                appendDevice(guarded);
                        }),
        [guarded]() -> IPrinterDevice* { return guarded.data(); });
}

QFuture<void> PrintFactory::updateDevice(IPrinterDevice* device)
{
    SyncPrinterDevice record;
    record.fromDevice(device);
    // Only the uuid is kept for the list step, so that step never touches the device pointer.
    const QString uuid = device->uuid;
    return vl::onFailed(store(record, false,
                            [this, uuid] {
                                // A printer that has left the list meanwhile gives a negative row
                                // and no signal. The empty role list tells views that any role may
                                // have changed.
                                const int row = indexOfUuid(uuid);
                                if (row >= 0)
                                    emit dataChanged(index(row), index(row), {});
                            }),
        vl::guiContext(), [](const AppException& error) {
            // Raised again after logging, so the returned future still fails for a caller that
            // waits on it.
            VL_LOG_WARNING("[PRINT] op=updateDevice status=error msg=", error.message(), " desc=", error.description());
            error.raise();
        });
}

QFuture<void> PrintFactory::removeDevice(IPrinterDevice* device)
{
    SyncPrinterDevice record;
    record.fromDevice(device);
    const QPointer<IPrinterDevice> guarded(device);
    // The record is stored in update mode, and the printer leaves the list only in the list step,
    // so a failed write keeps it listed.
    return store(record, false, [this, guarded] {
        if (guarded)
            takeDevice(guarded);
    });
}

} // namespace Printing
