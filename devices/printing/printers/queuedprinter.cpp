#include "devices/printing/printers/queuedprinter.h"

namespace Printing {

QueuedPrinter::QueuedPrinter(const QJsonObject& settings, QObject* parent) : IPrinterDevice(settings, parent)
{
    m_rest.setSingleShot(true);
    connect(&m_rest, &QTimer::timeout, this, &QueuedPrinter::takeNext);
}

void QueuedPrinter::print(QSharedPointer<AbstractPrintableDocument> doc)
{
    if (state() == 2) {
        m_queue.append(doc);
        return;
    }
    setState(2);
    startJob(doc);
}

bool QueuedPrinter::isIdle() const
{
    return state() != 2 && m_queue.isEmpty();
}

void QueuedPrinter::setPauses(int afterDocumentMs, int afterPictureMs)
{
    m_afterDocumentMs = qMax(0, afterDocumentMs);
    m_afterPictureMs = qMax(0, afterPictureMs);
}

void QueuedPrinter::jobDone(const QSharedPointer<AbstractPrintableDocument>& doc, bool ok, const QString& failure,
                            bool sentAsPicture)
{
    if (!ok && !failure.isEmpty())
        emit error(failure);
    emit printingFinished(doc, ok);
    m_rest.start(m_afterDocumentMs + (sentAsPicture ? m_afterPictureMs : 0));
}

void QueuedPrinter::takeNext()
{
    if (m_queue.isEmpty()) {
        setState(1);
        deleteIfRetiredAndIdle();
        return;
    }
    startJob(m_queue.takeFirst());
}

} // namespace Printing
