#include "devices/printing/printers/sposprinter.h"

#include "devices/printing/escpos/escposencoder.h"
#include "devices/printing/printers/settingvalue.h"
#include "devices/printing/transport/jobsender.h"
#include "devices/shared/callthreads.h"
#include "devices/shared/whenfinished.h"

#include <QThread>

namespace Printing {

namespace {

// DLE EOT 1 answers with bit 3 set while the printer is off line.
constexpr char OfflineStatusBit = 0x08;
// A printer status byte is 0xx1xx10: bits 1 and 4 set, bits 0 and 7 clear.
constexpr char StatusFormMask = char(0x93);
constexpr char StatusFormBits = 0x12;

// Documents are drawn on one long-lived thread, whose font and glyph caches
// (kept per thread by Qt) then stay warm from one document to the next. A
// document for which the thread cannot be made (the process at its thread
// limit) fails at once, and the next document tries again. Never destroyed:
// a document may still be drawn when the program ends.
KktPrintingShared::CallThreads& renderThread()
{
    static auto* const thread = new KktPrintingShared::CallThreads(1, KktPrintingShared::CallThreads::NeverExpires);
    return *thread;
}

} // namespace

SPosPrinter::SPosPrinter(const QJsonObject& settings, QObject* parent)
    : QueuedPrinter(settings, parent),
      m_printMode(settings.value(QStringLiteral("type_print")).toString()),
      m_address(PrinterAddress::fromSettings(settings)),
      m_connectTimeoutMs(SettingValue::integer(settings, "connect_timeout_ms", 4000)),
      m_stallTimeoutMs(SettingValue::integer(settings, "write_timeout_ms", 10000)),
      m_chunkDelayMs(SettingValue::integer(settings, "chunks_delay_ms", 0)),
      m_paperWidthPx(SettingValue::integer(settings, "tape_width_pix", 0)),
      m_hasCashDrawer(settings.value(QStringLiteral("is_have_cashdraw")).toBool(false))
{
}

void SPosPrinter::startJob(const QSharedPointer<AbstractPrintableDocument>& doc)
{
    const bool asPicture = m_printMode == QLatin1String("image") || doc->kind == 129;
    if (!asPicture && m_printMode != QLatin1String("text")) {
        jobDone(doc, false, tr("Неизвестный режим печати \"%1\"").arg(m_printMode));
        return;
    }
    const EscPosEncoder encoder(m_paperWidthPx, m_chunkDelayMs);
    const QFuture<PrintJob> made = renderThread().run([encoder, doc, asPicture] {
        return asPicture ? encoder.imageJob(*doc) : encoder.textJob(*doc);
    });
    KktPrintingShared::whenFinished(made, this, [this, doc, asPicture](const KktPrintingShared::Settled<PrintJob>& job) {
        if (!job.value) {
            jobDone(doc, false, tr("Не удалось подготовить документ к печати"));
            return;
        }
        auto* sender = new JobSender(m_address.makeLink(nullptr), *job.value, m_connectTimeoutMs, m_stallTimeoutMs, this);
        // Printed only once the printer has read the job and says it is on line.
        sender->setStatusCheck(EscPosEncoder::command(EscPosCommandId::statusRequest), OfflineStatusBit, StatusFormMask,
                               StatusFormBits);
        send(sender, doc, asPicture);
    });
}

bool SPosPrinter::openCashdrawer()
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this] { openCashdrawer(); }, Qt::QueuedConnection);
        return true;
    }
    PrintJob pulse;
    pulse.append(EscPosEncoder::command(EscPosCommandId::drawerPulse));
    auto* sender = new JobSender(m_address.makeLink(nullptr), pulse, m_connectTimeoutMs, m_stallTimeoutMs, this);
    connect(sender, &JobSender::finished, this, [this](bool ok, const QString& failure) {
        if (!ok)
            emit error(tr("Не удалось открыть денежный ящик: %1").arg(failure));
    });
    sender->start();
    return true;
}

} // namespace Printing
