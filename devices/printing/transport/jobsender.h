#pragma once

#include "devices/printing/transport/printjob.h"

#include <QObject>
#include <QTimer>

namespace Printing {

class PrinterLink;

// Sends one print job over its own connection to the printer, without
// blocking the thread it lives on: connects within the connect time-out,
// writes the pieces with their pauses, waits until the printer's side has
// acknowledged every byte, then closes. A printer that takes no byte for the
// stall time-out, a broken connection or a failed write ends the job with a
// failure. Reports finished() once, then deletes itself when the connection
// has closed.
class JobSender : public QObject
{
    Q_OBJECT
public:
    // Takes the link over as its child.
    JobSender(PrinterLink* link, const PrintJob& job, int connectTimeoutMs, int stallTimeoutMs,
              QObject* parent = nullptr);

    // After the last byte, the printer must answer this real-time status
    // request (one byte) within the stall time-out before the job counts as
    // printed: a printer that never reads the job never answers it, however
    // small the job. A status byte with `failMask` set fails the job; so does
    // one whose bits under `formMask` are not `formBits` (no answer of that
    // request: a printer status always has some bits fixed).
    void setStatusCheck(const QByteArray& request, char failMask, char formMask = 0, char formBits = 0);

    void start();
    // Gives the job up where it stands (connecting, sending or waiting for
    // the status): the connection is dropped and the job ends as not
    // printed, without an error text.
    void cancel();

signals:
    void finished(bool ok, QString error);

private:
    void onOpened();
    void sendNext();
    void onBytesWritten();
    void pieceLeft();
    void checkDelivered();
    void askStatus();
    void onReadyRead();
    void succeed();
    void fail(const QString& message);
    void finishOnce(bool ok, const QString& message);

    PrinterLink* m_link;
    PrintJob m_job;
    int m_connectTimeoutMs;
    int m_stallTimeoutMs;
    qsizetype m_next = 0;
    bool m_waitingForPiece = false;
    bool m_finished = false;
    qint64 m_lastUnacknowledged = -1;
    QByteArray m_statusRequest;
    char m_statusFailMask = 0;
    char m_statusFormMask = 0;
    char m_statusFormBits = 0;
    bool m_awaitingStatus = false;
    QTimer m_connectTimer;
    QTimer m_stallTimer;
    QTimer m_pauseTimer;
    QTimer m_deliveryTimer;
};

} // namespace Printing
