/*
 * Runs documents one after another through a cycle of begin(), startJob(), jobDone() and a rest
 * timer that calls takeNext(). State 2 covers the whole cycle, the rest included, so a document
 * arriving during the pause is queued as well. A subclass must end each started job with
 * jobDone(), directly or through send(), or the queue stands still.
 */
#include "devices/printing/printers/queuedprinter.h"

#include "devices/printing/transport/jobsender.h"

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
    begin(doc);
}

void QueuedPrinter::begin(const QSharedPointer<AbstractPrintableDocument>& doc)
{
    m_current = doc;
    m_currentCancelled = false;
    startJob(doc);
}

void QueuedPrinter::cancelPrint(const AbstractPrintableDocument* doc)
{
    if (!doc)
        return;
    for (qsizetype i = 0; i < m_queue.size(); ++i) {
        if (m_queue.at(i).data() == doc) {
            // Taken out before the signal, so a slot that calls back finds the queue already
            // updated; the local pointer keeps the document alive meanwhile.
            const QSharedPointer<AbstractPrintableDocument> waiting = m_queue.takeAt(i);
            emit printingFinished(waiting, false);
            return;
        }
    }
    if (m_current.data() != doc)
        return;
    // Without a sender the document is still being prepared, so the wish is noted for send() to
    // act on.
    if (m_sender)
        m_sender->cancel();
    else
        m_currentCancelled = true;
}

void QueuedPrinter::send(JobSender* sender, const QSharedPointer<AbstractPrintableDocument>& doc, bool sentAsPicture)
{
    if (m_currentCancelled && m_current == doc) {
        // Given up while it was made ready: no connection is opened.
        delete sender;
        // The empty failure text makes jobDone() skip error() and report only the unsuccessful
        // end.
        jobDone(doc, false, QString());
        return;
    }
    m_sender = sender;
    connect(sender, &JobSender::finished, this, [this, doc, sentAsPicture](bool ok, const QString& failure) {
        jobDone(doc, ok, failure, sentAsPicture);
    });
    sender->start();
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
    // Cleared before the signals, so a cancelPrint() for this document from a slot finds nothing
    // left to cancel.
    if (m_current == doc) {
        m_current.reset();
        m_sender = nullptr;
        m_currentCancelled = false;
    }
    if (!ok && !failure.isEmpty())
        emit error(failure);
    emit printingFinished(doc, ok);
    // The state stays 2 until the timer fires. With the default pauses a picture is followed by
    // 1000 + 250 = 1250 ms.
    m_rest.start(m_afterDocumentMs + (sentAsPicture ? m_afterPictureMs : 0));
}

void QueuedPrinter::takeNext()
{
    if (m_queue.isEmpty()) {
        // Idle must be set first, as the deletion check below asks isIdle().
        setState(1);
        deleteIfRetiredAndIdle();
        return;
    }
    begin(m_queue.takeFirst());
}

} // namespace Printing
