/*
 * Prints by having the document make its label text on the thread pool and sending that text over
 * TCP as a single piece. startJob() returns at once; the continuation builds the JobSender and
 * passes it to send() together with the document.
 */
#include "devices/printing/printers/zplprinter.h"

#include "devices/printing/printers/settingvalue.h"
#include "devices/printing/transport/jobsender.h"
#include "devices/shared/whenfinished.h"

#include <QtConcurrent/QtConcurrentRun>

namespace Printing {

ZplPrinter::ZplPrinter(const QJsonObject& settings, QObject* parent)
    : QueuedPrinter(settings, parent),
      m_connectTimeoutMs(SettingValue::integer(settings, "connect_timeout_ms", 4000)),
      m_stallTimeoutMs(SettingValue::integer(settings, "write_timeout_ms", 10000)),
      m_labelWidth(SettingValue::integer(settings, "tape_width", -1)),
      m_labelHeight(SettingValue::integer(settings, "tape_height", -1))
{
    m_address.host = settings.value(QStringLiteral("ip_address")).toString();
    const int port = SettingValue::integer(settings, "ip_port", 0);
    // The range is tested before the cast, as quint16 would wrap: 70000 would become port 4464.
    // Port 0 stands for no usable port, which the TCP link refuses when opened.
    m_address.port = port > 0 && port <= 65535 ? quint16(port) : 0;
}

void ZplPrinter::startJob(const QSharedPointer<AbstractPrintableDocument>& doc)
{
    const QSize label(m_labelWidth, m_labelHeight);
    const QFuture<QString> made = QtConcurrent::run([doc, label] { return doc->toZpl(0, label); });
    KktPrintingShared::whenFinished(made, this, [this, doc](const KktPrintingShared::Settled<QString>& text) {
        if (!text.value || text.value->isEmpty()) {
            jobDone(doc, false, tr("Документ нельзя напечатать на принтере этикеток"));
            return;
        }
        PrintJob job;
        job.append(text.value->toLocal8Bit());
        // The link is made without a parent because the JobSender adopts it. The address never
        // sets its bluetooth flag here, so the link is a TCP one.
        auto* sender = new JobSender(m_address.makeLink(nullptr), job, m_connectTimeoutMs, m_stallTimeoutMs, this);
        send(sender, doc);
    });
}

} // namespace Printing
