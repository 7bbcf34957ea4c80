/*
 * Prints by handing documents to a fiscal register as tasks. print() finds the register, chooses
 * picture or text form, and reports the outcome when the task is answered. There is no queue here:
 * several documents may be with the register at once, and m_inFlight counts them so that a retired
 * printer is not deleted before their answers arrive.
 */
#include "devices/printing/printers/kktprinter.h"

#include "devices/kkt/basefactory.h"
#include "devices/kkt/idevice.h"
#include "devices/kkt/tasks/opencashdrawtask.h"
#include "devices/kkt/tasks/printtask.h"
#include "devices/shared/continuation.h"
#include "devices/shared/whenfinished.h"

#include <QDebug>

namespace Printing {

KktPrinter::KktPrinter(const QJsonObject& settings, Kkt::BaseFactory* registers, QObject* parent)
    : IPrinterDevice(settings, parent),
      m_registers(registers),
      m_kktUuid(settings.value(QStringLiteral("kkt_uuid")).toString()),
      m_typePrint(settings.value(QStringLiteral("type_print")).toString())
{
}

Kkt::IDevice* KktPrinter::lookUpRegister()
{
    // m_device is a QPointer and turns null when the register is destroyed, so the next call looks
    // the register up again by its uuid.
    if (!m_device && m_registers)
        m_device = m_registers->deviceByUuid(m_kktUuid);
    return m_device;
}

bool KktPrinter::canOpenCashdraw() const
{
    if (m_device)
        return m_device->isHaveCashdraw();
    // A const method cannot store the register it finds, so this lookup is repeated until
    // lookUpRegister() has filled m_device.
    const Kkt::IDevice* device = m_registers ? m_registers->deviceByUuid(m_kktUuid) : nullptr;
    return device && device->isHaveCashdraw();
}

bool KktPrinter::isShared() const
{
    return m_device ? m_device->isShared() : false;
}

void KktPrinter::print(QSharedPointer<AbstractPrintableDocument> doc)
{
    Kkt::IDevice* device = lookUpRegister();
    if (!device) {
        emit error(tr("ККТ для печати не найдена"));
        emit printingFinished(doc, false);
        return;
    }
    // Kind 129 is settled before the mode is checked, so it prints even when the configured mode
    // is unknown.
    const bool asPicture = m_typePrint == QLatin1String("image") || doc->kind == 129;
    if (!asPicture && m_typePrint != QLatin1String("text")) {
        emit error(tr("Неизвестный режим печати \"%1\"").arg(m_typePrint));
        emit printingFinished(doc, false);
        return;
    }
    const auto task = QSharedPointer<Kkt::PrintTask>::create(doc, device->receiptLineLengthPix(), !asPicture);
    // Counted before the task is handed over, so isIdle() is already false when the answer comes.
    ++m_inFlight;
    // The register answers every task it was given (also when it is removed
    // meanwhile), so each document gets its answer.
    KktPrintingShared::whenFinished(
        device->addTask(task, false), this,
        [this, doc](const KktPrintingShared::Settled<Kkt::IDevice::PromiseAnswer>& answer) {
            --m_inFlight;
            // No answer value counts as failure too, but then there is no error text to report.
            const bool ok = answer.value && answer.value->errorCode == 0;
            if (answer.value && !ok && !answer.value->error.isEmpty())
                emit error(answer.value->error);
            emit printingFinished(doc, ok);
            // Comes after the signals, once the count has dropped; the last answer of a retired
            // printer triggers its deletion.
            deleteIfRetiredAndIdle();
        });
}

bool KktPrinter::openCashdrawer()
{
    Kkt::IDevice* device = lookUpRegister();
    if (!device)
        return false;
    // True means only that the task was handed over; a later failure goes to the log.
    vl::then(device->addTask(QSharedPointer<Kkt::OpenCashDrawTask>::create(), false),
        [](const Kkt::IDevice::PromiseAnswer& answer) {
            if (answer.errorCode != 0)
                qWarning() << "KktPrinter: error connected cashdrawer";
        });
    return true;
}

} // namespace Printing
