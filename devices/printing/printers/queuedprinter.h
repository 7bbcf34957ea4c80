#pragma once

#include "devices/printing/printers/iprinterdevice.h"

#include <QList>
#include <QPointer>
#include <QTimer>

namespace Printing {

class JobSender;

// The document queue of the printers that print one document at a time on
// their own (ESC/POS, ZPL, system): while a document is under way (state 2)
// new ones wait; each ends with printingFinished and, on failure, error();
// after a document the printer rests before it takes the next (the pause
// the printer needs to finish the paper), then it is idle again (state 1).
// A document given up (cancelPrint) while it waits leaves the queue; the one
// under way drops its connection, or, while it is still being made ready,
// never opens one.
class QueuedPrinter : public IPrinterDevice
{
    Q_OBJECT
public:
    QueuedPrinter(const QJsonObject& settings, QObject* parent = nullptr);

    void print(QSharedPointer<Printing::AbstractPrintableDocument> doc) override;
    bool isIdle() const override;
    void cancelPrint(const Printing::AbstractPrintableDocument* doc) override;

    // The rest after every document (1000 ms) and the extra rest after a
    // document sent as one picture (250 ms); tests shorten them.
    void setPauses(int afterDocumentMs, int afterPictureMs);

protected:
    // Starts one document; the printer ends it with jobDone().
    virtual void startJob(const QSharedPointer<AbstractPrintableDocument>& doc) = 0;
    void jobDone(const QSharedPointer<AbstractPrintableDocument>& doc, bool ok, const QString& failure,
                 bool sentAsPicture = false);
    // Sends the document under way through `sender` (taken over) and ends
    // it with jobDone() when the sender finishes.
    void send(JobSender* sender, const QSharedPointer<AbstractPrintableDocument>& doc, bool sentAsPicture = false);

private:
    void begin(const QSharedPointer<AbstractPrintableDocument>& doc);
    void takeNext();

    QList<QSharedPointer<AbstractPrintableDocument>> m_queue;
    QSharedPointer<AbstractPrintableDocument> m_current;
    QPointer<JobSender> m_sender;
    bool m_currentCancelled = false;
    QTimer m_rest;
    int m_afterDocumentMs = 1000;
    int m_afterPictureMs = 250;
};

} // namespace Printing
