/*
 * Merges two device lists into one and opens drawers from it. A change signal from either factory
 * leads to updateModel(), which rebuilds m_model from both. The model holds only type, name and
 * uuid, never a device pointer, so opening by row copies the entry and looks the device up again
 * by uuid in the factory its type names. Opening by uuid skips the model and searches the
 * registers alone.
 */
#include "services/cashdraw/cashdrawservice.h"

#include "devices/kkt/tasks/opencashdrawtask.h"
#include "devices/shared/continuation.h"
#include "services/kkt/kkttexts.h"
#include "services/kkt/service.h"
#include "services/printing/printfactory.h"
#include "services/printing/printservice.h"
#include "utils/logmessage.h"
#include "utils/onobjectthread.h"
#include "utils/scriptcallback.h"

CashdrawService::CashdrawService(Kkt::Service* kkt, Printing::PrintService* print, QObject* parent)
    : ICashdrawService(parent),
      m_registers(kkt ? kkt->registers() : nullptr),
      m_printers(print ? print->factory() : nullptr)
{
    // Either service may be null; its factory pointer then stays null and that half of the list is
    // simply empty.
    if (m_registers) {
        connect(m_registers, &QAbstractItemModel::modelReset, this, &CashdrawService::updateModel);
        connect(m_registers, &QAbstractItemModel::rowsInserted, this, &CashdrawService::updateModel);
        connect(m_registers, &QAbstractItemModel::rowsRemoved, this, &CashdrawService::updateModel);
        connect(m_registers, &QAbstractItemModel::dataChanged, this, &CashdrawService::updateModel);
    }
    if (m_printers) {
        connect(m_printers, &QAbstractItemModel::modelReset, this, &CashdrawService::updateModel);
        connect(m_printers, &QAbstractItemModel::dataChanged, this, &CashdrawService::updateModel);
        connect(m_printers, &QAbstractItemModel::rowsInserted, this, &CashdrawService::updateModel);
        connect(m_printers, &QAbstractItemModel::rowsRemoved, this, &CashdrawService::updateModel);
    }
}

void CashdrawService::run() {}

void CashdrawService::stop()
{
    m_model.clear();
}

void CashdrawService::updateModel()
{
    // The whole list is rebuilt, so a row number is valid only until the next change signal.
    // Registers go first, then printers: with two matching registers, the first matching printer
    // gets row 2.
    m_model.clear();
    for (int row = 0; m_registers && row < m_registers->count(); ++row) {
        const Kkt::IDevice* device = m_registers->deviceAt(row);
        if (device && device->isHaveCashdraw())
            m_model.append(CashdrawEntry{QStringLiteral("kkt"), device->name(), device->uuid()});
    }
    for (int row = 0; m_printers && row < m_printers->rowCount(); ++row) {
        const Printing::IPrinterDevice* printer = m_printers->deviceAt(row);
        if (printer && printer->canOpenCashdraw())
            m_model.append(CashdrawEntry{QStringLiteral("printer"), printer->name, printer->uuid});
    }
}

void CashdrawService::open(int row, QJSValue cb)
{
    // A copy, so the entry stays intact if the model is rebuilt while the drawer is being opened.
    const CashdrawEntry entry = m_model.at(row);
    VL_LOG_DEBUG("[CASHDRAW] op=open type=", entry.type, " uuid=", entry.uuid);
    const QList<QJSValue> notFound{QJSValue(KktTexts::tr(KktTexts::DeviceNotFound))};
    if (entry.type.compare(QLatin1String("kkt"), Qt::CaseInsensitive) == 0) {
        // The device may have left the factory since the list was built, so a missing one is
        // answered rather than assumed impossible.
        Kkt::IDevice* device = m_registers ? m_registers->deviceByUuid(entry.uuid) : nullptr;
        if (!device) {
            vl::callBack(cb, notFound);
            return;
        }
        // The answer arrives later, so cb is captured by value; this branch returns without
        // calling it directly.
        vl::then(device->addTask(QSharedPointer<Kkt::OpenCashDrawTask>::create(), false), vl::guiContext(),
            [cb](const Kkt::IDevice::PromiseAnswer& answer) { vl::callBack(cb, {QJSValue(answer.errorCode != 0)}); });
        return;
    }
    if (entry.type.compare(QLatin1String("printer"), Qt::CaseInsensitive) == 0) {
        Printing::IPrinterDevice* printer = m_printers ? m_printers->deviceByUuid(entry.uuid) : nullptr;
        if (!printer) {
            vl::callBack(cb, notFound);
            return;
        }
        printer->openCashdrawer();
        vl::callBack(cb);
        return;
    }
    // at() gives an empty entry for a row outside the list, which matches neither type above and
    // is answered here.
    if (entry.type.isEmpty())
        vl::callBack(cb, notFound);
}

void CashdrawService::open(const QString& uuid)
{
    VL_LOG_DEBUG("[CASHDRAW] op=open uuid=", uuid);
    Kkt::IDevice* device = m_registers ? m_registers->deviceByUuid(uuid) : nullptr;
    if (!device)
        return;
    // There is no caller to tell, so a non-zero error code ends in the log.
    vl::then(device->addTask(QSharedPointer<Kkt::OpenCashDrawTask>::create(), false),
        [](const Kkt::IDevice::PromiseAnswer& answer) {
            if (answer.errorCode != 0)
                VL_LOG_CRITICAL("[CASHDRAW] op=open status=error reason=", answer.error);
        });
}
