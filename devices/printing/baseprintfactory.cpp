/*
 * Keeps the printers as rows of a flat list model and turns print requests into futures. upsert()
 * and remove() hand a printer to a storage operation, which changes the rows later through the
 * protected helpers. A print request goes through enqueue() and startPrint() to the printers;
 * their printingFinished signals come back through report() to finishIfDone(), which answers the
 * request and starts the next one for the same document. That path and onPrinterGone() share the
 * records in m_pending, so code there must expect a signal to re-enter and change the hash.
 */
#include "devices/printing/baseprintfactory.h"

#include "devices/printing/printers/iprinterdevice.h"
#include "devices/printing/printers/kktprinter.h"
#include "devices/printing/printers/sposprinter.h"
#include "devices/printing/printers/systemprinter.h"
#include "devices/printing/printers/zplprinter.h"
#include "devices/printing/printingexception.h"
#include "devices/shared/failedfuture.h"
#include "devices/shared/tablerow.h"
#include "devices/shared/textexception.h"
#include "devices/shared/whenfinished.h"
#include "devices/tables/printer-roles.h"

#include <QDateTime>
#include <QDebug>
#include <QPointer>
#include <QUuid>

namespace Printing {

namespace {

template <typename T>
QFuture<T> refused(const QString& text)
{
    return KktPrintingShared::failedFuture<T>(KktPrintingShared::TextException(text, QString()));
}

} // namespace

BasePrintFactory::BasePrintFactory(Kkt::BaseFactory* registers, QObject* parent)
    : IPrintFactory(parent), m_registers(registers)
{
    qRegisterMetaType<QSharedPointer<Printing::AbstractPrintableDocument>>();
}

BasePrintFactory::~BasePrintFactory()
{
    // The waiting requests finish with false as their records go.
    m_pending.clear();
    for (IPrinterDevice* device : std::as_const(m_devices)) {
        // Without this, the delete would emit destroyed, and onPrinterGone() would remove the row
        // from m_devices while this loop walks it.
        disconnect(device, nullptr, this, nullptr);
        delete device;
    }
}

IPrinterDevice* BasePrintFactory::deviceByUuid(const QString& uuid) const
{
    for (IPrinterDevice* device : m_devices) {
        if (device->uuid == uuid)
            return device;
    }
    return nullptr;
}

int BasePrintFactory::indexOfUuid(const QString& uuid) const
{
    for (int row = 0; row < m_devices.size(); ++row) {
        if (m_devices.at(row)->uuid == uuid)
            return row;
    }
    return -1;
}

IPrinterDevice* BasePrintFactory::deviceAt(int row) const
{
    return row >= 0 && row < m_devices.size() ? m_devices.at(row) : nullptr;
}

bool BasePrintFactory::canPrintDoc(QSharedPointer<AbstractPrintableDocument> doc) const
{
    return doc && std::any_of(m_devices.cbegin(), m_devices.cend(),
                              [&](const IPrinterDevice* device) { return device->accepts(*doc); });
}

bool BasePrintFactory::canOpenCashdraw() const
{
    return std::any_of(m_devices.cbegin(), m_devices.cend(),
                       [](const IPrinterDevice* device) { return device->canOpenCashdraw(); });
}

int BasePrintFactory::rowCount(const QModelIndex&) const
{
    return int(m_devices.size());
}

QVariant BasePrintFactory::data(const QModelIndex& index, int role) const
{
    const IPrinterDevice* device = deviceAt(index.row());
    const PrinterRole* found = KktPrintingShared::findRow(printerRoles, &PrinterRole::role, role);
    if (!index.isValid() || !device || !found)
        return {};
    switch (found->name) {
    case PrinterRoleId::uuid:
        return device->uuid;
    case PrinterRoleId::name:
        return device->name;
    case PrinterRoleId::type:
        return device->type;
    case PrinterRoleId::jsonData:
        return device->data;
    case PrinterRoleId::actions:
        return QJsonObject{{QStringLiteral("cashdrawer"), device->canOpenCashdraw()}};
    case PrinterRoleId::info:
        return device->info();
    }
    return {};
}

QHash<int, QByteArray> BasePrintFactory::roleNames() const
{
    QHash<int, QByteArray> names;
    for (const PrinterRole& role : printerRoles)
        names.insert(role.role, role.nameText);
    return names;
}

void BasePrintFactory::connectDevice(IPrinterDevice* device)
{
    connect(device, &IPrinterDevice::printingFinished, this, &BasePrintFactory::onPrintingFinished);
    connect(device, &IPrinterDevice::changed, this, qOverload<bool>(&BasePrintFactory::deviceChanged));
    const QPointer<BasePrintFactory> list(this);
    // The context is the printer itself with a direct connection, so the message is passed on in
    // the emitting thread. Since the list is not the receiver, its end does not cut this
    // connection; the QPointer drops an error from a printer that outlives the list.
    connect(
        device, &IPrinterDevice::error, device,
        [list, device](QString errorMessage) {
            if (list)
                emit list->error(tr("\"%1\" произошла ошибка: %2").arg(device->name, errorMessage));
        },
        Qt::DirectConnection);
    // The lambda carries the pointer because in destroyed the object is no longer an
    // IPrinterDevice; onPrinterGone() may only compare the address, not use the object.
    connect(device, &QObject::destroyed, this, [this, device] { onPrinterGone(device); });
}

// Builds the printer from the full settings, then keeps in data what is left without uuid, name
// and type. A uuid in the settings is ignored in favour of a new one; upsert() puts the old uuid
// back when it replaces a printer. The result is not yet connected or listed.
IPrinterDevice* BasePrintFactory::createDevice(QJsonObject settings) const
{
    const QString type = settings.value(QStringLiteral("type")).toString();
    IPrinterDevice* device = nullptr;
    if (type == QLatin1String("pos"))
        device = new SPosPrinter(settings);
    else if (type == QLatin1String("system"))
        device = new SystemPrinter(settings);
    else if (type == QLatin1String("zpl"))
        device = new ZplPrinter(settings);
    else if (type == QLatin1String("kkt"))
        device = new KktPrinter(settings, m_registers);
    if (!device)
        return nullptr;
    for (const char* key : {"uuid", "name", "type"})
        settings.remove(QLatin1String(key));
    device->uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    device->terminal_user_id = device->isShared() ? 0 : m_userId;
    device->data = settings;
    device->created_at = device->updated_at = QDateTime::currentSecsSinceEpoch();
    return device;
}

QFuture<IPrinterDevice*> BasePrintFactory::upsert(const QJsonObject& settings)
{
    const QString uuid = settings.value(QStringLiteral("uuid")).toString();
    if (uuid.isEmpty()) {
        IPrinterDevice* device = createDevice(settings);
        if (!device)
            return refused<IPrinterDevice*>(tr("Неизвестный тип устройства"));
        connectDevice(device);
        return dropIfNotListed(upsertInsert(device), device);
    }
    const IPrinterDevice* old = deviceByUuid(uuid);
    if (!old)
        return refused<IPrinterDevice*>(tr("Устройство не найдено"));
    IPrinterDevice* device = createDevice(settings);
    if (!device)
        return refused<IPrinterDevice*>(tr("Неизвестный тип устройства"));
    device->uuid = old->uuid;
    device->created_at = old->created_at;
    connectDevice(device);
    // The old printer keeps its row, usable, until the new one is stored and
    // has taken the row; it is retired then.
    return dropIfNotListed(upsertUpdate(device, indexOfUuid(uuid)), device);
}

// Retires a printer object that did not make it into the list, say because the store write failed.
// The outcome itself is not looked at: being listed decides. The QPointer covers a printer
// destroyed before the future finishes.
template <typename T>
QFuture<T> BasePrintFactory::dropIfNotListed(QFuture<T> stored, IPrinterDevice* device)
{
    const QPointer<IPrinterDevice> guarded(device);
    KktPrintingShared::whenFinished(stored, this, [this, guarded](const KktPrintingShared::Settled<T>&) {
        if (guarded && !m_devices.contains(guarded.data()))
            guarded->retire();
    });
    return stored;
}

QFuture<void> BasePrintFactory::remove(const QString& uuid)
{
    IPrinterDevice* device = deviceByUuid(uuid);
    if (!device)
        return refused<void>(tr("Устройство не найдено"));
    device->updated_at = device->deleted_at = QDateTime::currentSecsSinceEpoch();
    return removeDevice(device);
}

QFuture<bool> BasePrintFactory::printDocument(QSharedPointer<AbstractPrintableDocument> doc)
{
    if (!doc || m_devices.isEmpty())
        return QtFuture::makeReadyFuture(false);
    QList<IPrinterDevice*> accepting;
    for (IPrinterDevice* device : std::as_const(m_devices)) {
        if (device->accepts(*doc))
            accepting.append(device);
    }
    if (accepting.isEmpty())
        return QtFuture::makeReadyFuture(false);
    return enqueue(doc, accepting);
}

QFuture<bool> BasePrintFactory::printDocument(QString uuid, QSharedPointer<AbstractPrintableDocument> doc)
{
    IPrinterDevice* device = deviceByUuid(uuid);
    if (!device)
        return KktPrintingShared::failedFuture<bool>(PrintingException(0));
    if (!doc)
        return QtFuture::makeReadyFuture(false);
    return enqueue(doc, {device});
}

// Requests are queued per document object, keyed by its address, because printers report the
// document and not the request. The record holds the document, so its address cannot be reused
// while the request waits. Only the first request in a queue starts at once.
QFuture<bool> BasePrintFactory::enqueue(const QSharedPointer<AbstractPrintableDocument>& doc,
                                        const QList<IPrinterDevice*>& printers)
{
    auto print = std::make_shared<PendingPrint>();
    print->doc = doc;
    print->printers = printers;
    // Taken before startPrint(): a printer may report at once, and the record may then already be
    // finished and out of the queue.
    const QFuture<bool> result = print->promise.future();
    QList<std::shared_ptr<PendingPrint>>& queue = m_pending[doc.data()];
    queue.append(print);
    if (queue.size() == 1)
        startPrint(print);
    return result;
}

void BasePrintFactory::startPrint(const std::shared_ptr<PendingPrint>& print)
{
    print->started = true;
    // All states are entered before the first print() call. With printers A and B, if A reported
    // at once while B had no entry, finishIfDone() would find nothing pending and answer for A
    // alone.
    for (IPrinterDevice* printer : std::as_const(print->printers))
        print->states.insert(printer, 0);
    for (IPrinterDevice* printer : std::as_const(print->printers)) {
        qDebug().noquote() << "QFuture<bool> Printing::BasePrintFactory::printDocument(QSharedPointer<AbstractPrintableDocument>)"
                           << QStringLiteral("PrintService::print document type %2 on printer: %1")
                                  .arg(printer->name)
                                  .arg(print->doc->kind);
        printer->print(print->doc);
    }
}

void BasePrintFactory::onPrintingFinished(QSharedPointer<AbstractPrintableDocument> doc, bool ok)
{
    if (auto* printer = qobject_cast<IPrinterDevice*>(sender()))
        report(doc.data(), printer, ok);
}

void BasePrintFactory::report(const AbstractPrintableDocument* doc, IPrinterDevice* printer, bool ok)
{
    const auto queue = m_pending.constFind(doc);
    if (queue == m_pending.constEnd() || queue->isEmpty())
        return;
    const std::shared_ptr<PendingPrint>& current = queue->first();
    const auto state = current->states.find(printer);
    // Only the first report of a printer counts; a repeated one finds 1 or 2 here and changes no
    // state.
    if (state != current->states.end() && state.value() == 0)
        state.value() = ok ? 1 : 2;
    finishIfDone(doc);
}

// Answers the request at the head of the queue once no state is 0. States 1 and 0 keep it waiting,
// 1 and 2 finish it with false, 1 and 1 with true.
void BasePrintFactory::finishIfDone(const AbstractPrintableDocument* doc)
{
    auto queue = m_pending.find(doc);
    if (queue == m_pending.end() || queue->isEmpty())
        return;
    // A copy, not a reference: removeFirst() below drops the queue's own hold on the record.
    const std::shared_ptr<PendingPrint> current = queue->first();
    // A record not yet started has no states, and the loop below would take that for full success.
    // It can be met when finishing the previous request calls back into this class before
    // startPrint(next).
    if (!current->started)
        return;
    bool allPrinted = true;
    for (int state : std::as_const(current->states)) {
        if (state == 0)
            return;
        allPrinted = allPrinted && state == 1;
    }
    // The queue is brought up to date before the promise finishes, since a continuation may print
    // the same document again. With no next request the key is gone, so the new one starts at
    // once; otherwise it lines up behind next. The iterator must not be used after finish(), as
    // the hash may have changed.
    queue->removeFirst();
    const std::shared_ptr<PendingPrint> next = queue->isEmpty() ? nullptr : queue->first();
    if (!next)
        m_pending.erase(queue);
    current->promise.finish(allPrinted);
    if (next)
        startPrint(next);
}

void BasePrintFactory::onPrinterGone(IPrinterDevice* printer)
{
    // A printer destroyed while it held a document never reports it: the
    // document counts as failed on it.
    const QList<const AbstractPrintableDocument*> docs = m_pending.keys();
    // Walks a copy of the keys, because finishIfDone() can erase entries and its callbacks can add
    // others.
    for (const AbstractPrintableDocument* doc : docs) {
        const auto queue = m_pending.constFind(doc);
        if (queue == m_pending.constEnd() || queue->isEmpty())
            continue;
        const std::shared_ptr<PendingPrint>& current = queue->first();
        const auto state = current->states.find(printer);
        if (state != current->states.end() && state.value() == 0) {
            state.value() = 2;
            finishIfDone(doc);
        }
    }
    // Already -1 when the printer left through takeDevice(), replaceDevice() or resetDevices(),
    // which drop it from m_devices before retiring it.
    const qsizetype row = m_devices.indexOf(printer);
    if (row >= 0) {
        beginRemoveRows(QModelIndex(), int(row), int(row));
        m_devices.removeAt(row);
        endRemoveRows();
    }
}

QFuture<void> BasePrintFactory::openCashdrawer()
{
    if (m_devices.isEmpty())
        return KktPrintingShared::failedFuture<void>(PrintingException(2));
    for (IPrinterDevice* device : std::as_const(m_devices)) {
        if (!device->canOpenCashdraw())
            continue;
        device->openCashdrawer();
        qDebug().noquote() << "QFuture<void> Printing::BasePrintFactory::openCashdrawer()"
                           << QStringLiteral("PrintService:: open cashdrawer on printer: %1").arg(device->name);
    }
    // Ready as soon as the calls are made; it tells neither whether a drawer opened nor whether
    // any printer had one.
    return QtFuture::makeReadyFuture();
}

void BasePrintFactory::deviceChanged(bool needSave)
{
    auto* device = qobject_cast<IPrinterDevice*>(sender());
    if (!device)
        return;
    if (needSave) {
        updateDevice(device);
        return;
    }
    const int row = indexOfUuid(device->uuid);
    if (row >= 0)
        emit dataChanged(index(row), index(row), {});
}

void BasePrintFactory::deviceChanged()
{
    deviceChanged(false);
}

void BasePrintFactory::appendDevice(IPrinterDevice* device)
{
    const int row = int(m_devices.size());
    beginInsertRows(QModelIndex(), row, row);
    m_devices.append(device);
    endInsertRows();
}

void BasePrintFactory::replaceDevice(int row, IPrinterDevice* device)
{
    // A row outside the list, such as -1 or 3 in a list of three, makes the printer a new last
    // row.
    if (row < 0 || row >= m_devices.size()) {
        appendDevice(device);
        return;
    }
    IPrinterDevice* old = m_devices.at(row);
    m_devices[row] = device;
    emit dataChanged(index(row), index(row), {});
    // Retired after its row is taken over, so that when it is destroyed onPrinterGone() no longer
    // finds it and leaves the new printer's row alone.
    if (old != device)
        old->retire();
}

void BasePrintFactory::takeDevice(IPrinterDevice* device)
{
    const qsizetype row = m_devices.indexOf(device);
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), int(row), int(row));
    m_devices.removeAt(row);
    endRemoveRows();
    device->retire();
}

void BasePrintFactory::resetDevices(const QList<IPrinterDevice*>& devices)
{
    beginResetModel();
    const QList<IPrinterDevice*> old = std::exchange(m_devices, devices);
    endResetModel();
    // A printer present in both lists stays in use; those missing from the new one are retired,
    // after the views have been told of the reset.
    for (IPrinterDevice* device : old) {
        if (!m_devices.contains(device))
            device->retire();
    }
}

} // namespace Printing
