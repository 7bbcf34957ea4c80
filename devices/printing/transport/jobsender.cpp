/*
 * Drives one job as a chain of signal handlers over a PrinterLink. start() opens the link,
 * onOpened() sends the first piece, and each piece that has left the device's buffer starts the
 * pause timer, whose time-out sends the next. After the last piece checkDelivered() polls until
 * nothing is unacknowledged, and the job then succeeds or first waits for a status byte. Both
 * endings go through finishOnce(), and m_finished keeps handlers that fire later from reporting
 * again.
 */
#include "devices/printing/transport/jobsender.h"

#include "devices/printing/transport/printerlink.h"

#include <QIODevice>

namespace Printing {

namespace {
constexpr int deliveryPollMs = 1;
}

JobSender::JobSender(PrinterLink* link, const PrintJob& job, int connectTimeoutMs, int stallTimeoutMs, QObject* parent)
    : QObject(parent), m_link(link), m_job(job), m_connectTimeoutMs(connectTimeoutMs), m_stallTimeoutMs(stallTimeoutMs)
{
    m_link->setParent(this);
    m_connectTimer.setSingleShot(true);
    m_stallTimer.setSingleShot(true);
    m_pauseTimer.setSingleShot(true);
    m_deliveryTimer.setInterval(deliveryPollMs);
    connect(&m_connectTimer, &QTimer::timeout, this, [this] {
        fail(tr("Принтер %1 не ответил за %2 мс").arg(m_link->peerName()).arg(m_connectTimeoutMs));
    });
    connect(&m_stallTimer, &QTimer::timeout, this, [this] {
        fail(m_awaitingStatus ? tr("Принтер %1 не ответил на запрос состояния").arg(m_link->peerName())
                              : tr("Принтер %1 перестал принимать данные").arg(m_link->peerName()));
    });
    connect(&m_pauseTimer, &QTimer::timeout, this, &JobSender::sendNext);
    connect(&m_deliveryTimer, &QTimer::timeout, this, &JobSender::checkDelivered);
    connect(m_link, &PrinterLink::opened, this, &JobSender::onOpened);
    connect(m_link, &PrinterLink::failed, this, &JobSender::fail);
    connect(m_link, &PrinterLink::closed, this, [this] {
        if (!m_finished)
            fail(tr("Принтер %1 разорвал соединение").arg(m_link->peerName()));
        deleteLater();
    });
    connect(m_link->device(), &QIODevice::bytesWritten, this, &JobSender::onBytesWritten);
    connect(m_link->device(), &QIODevice::readyRead, this, &JobSender::onReadyRead);
}

void JobSender::setStatusCheck(const QByteArray& request, char failMask, char formMask, char formBits)
{
    // An empty request leaves the check off, and delivery alone then counts as success. The
    // request has to be set before the last piece is delivered, as checkDelivered() reads it at
    // that point.
    m_statusRequest = request;
    m_statusFailMask = failMask;
    m_statusFormMask = formMask;
    m_statusFormBits = formBits;
}

void JobSender::start()
{
    // The timer runs before open(), so a link that reports at once finds it already there to be
    // stopped. A negative time-out counts as 0.
    m_connectTimer.start(qMax(0, m_connectTimeoutMs));
    m_link->open();
}

void JobSender::cancel()
{
    fail(QString());
}

void JobSender::onOpened()
{
    if (m_finished)
        return;
    m_connectTimer.stop();
    sendNext();
}

void JobSender::sendNext()
{
    if (m_finished)
        return;
    if (m_next >= m_job.pieces.size()) {
        // Both timers start before the check because the check may end the job and stop them;
        // started afterwards, they would run on for a finished job. A job without pieces comes
        // straight here.
        m_stallTimer.start(m_stallTimeoutMs);
        m_deliveryTimer.start();
        checkDelivered();
        return;
    }
    const QByteArray& bytes = m_job.pieces.at(m_next).bytes;
    QIODevice* device = m_link->device();
    const qint64 written = device->write(bytes);
    if (written != bytes.size()) {
        fail(tr("Не удалось передать данные принтеру %1: %2").arg(m_link->peerName(), device->errorString()));
        return;
    }
    // Raised only after write(), so a bytesWritten() sent from inside write() does not end the
    // piece. The buffer test below covers that case, and an empty piece too.
    m_waitingForPiece = true;
    m_stallTimer.start(m_stallTimeoutMs);
    if (device->bytesToWrite() == 0)
        pieceLeft();
}

void JobSender::onBytesWritten()
{
    if (m_finished)
        return;
    m_stallTimer.start(m_stallTimeoutMs);
    if (m_waitingForPiece && m_link->device()->bytesToWrite() == 0)
        pieceLeft();
}

void JobSender::pieceLeft()
{
    m_waitingForPiece = false;
    // The stall timer goes on running through the pause, so a pause has to be shorter than the
    // stall time-out.
    const int pause = m_job.pieces.at(m_next).pauseAfterMs;
    ++m_next;
    // The next piece goes from the event loop, also without a pause, so that
    // a long job never nests calls.
    m_pauseTimer.start(qMax(0, pause));
}

void JobSender::checkDelivered()
{
    if (m_finished)
        return;
    if (m_awaitingStatus)
        return;
    const qint64 unacknowledged = m_link->unacknowledgedBytes();
    // A link that cannot tell gives -1, which passes as delivered once the device's own buffer is
    // empty.
    if (m_link->device()->bytesToWrite() == 0 && unacknowledged <= 0) {
        if (m_statusRequest.isEmpty())
            succeed();
        else
            askStatus();
        return;
    }
    // Only progress renews the time-out: with readings 5000, 5000 and 3000 the first and third
    // restart the timer and the second does not.
    if (m_lastUnacknowledged < 0 || unacknowledged < m_lastUnacknowledged)
        m_stallTimer.start(m_stallTimeoutMs);
    m_lastUnacknowledged = unacknowledged;
}

void JobSender::askStatus()
{
    m_deliveryTimer.stop();
    m_awaitingStatus = true;
    m_link->device()->readAll(); // what the printer said before is no answer
    if (m_link->device()->write(m_statusRequest) != m_statusRequest.size()) {
        fail(tr("Не удалось передать данные принтеру %1: %2").arg(m_link->peerName(), m_link->device()->errorString()));
        return;
    }
    m_stallTimer.start(m_stallTimeoutMs);
}

void JobSender::onReadyRead()
{
    if (m_finished || !m_awaitingStatus) {
        // What the printer says before the status request is no answer: it
        // is dropped as it comes, so that a printer talking through a long
        // job cannot fill memory.
        m_link->device()->readAll();
        return;
    }
    const QByteArray answer = m_link->device()->read(1);
    if (answer.isEmpty())
        return;
    // With form mask 0x0F and form bits 0x02, the answer 0x13 yields 0x03 and is no status; 0x12
    // yields 0x02 and goes on to the fail mask. Masks of 0 let any byte through.
    if ((answer.at(0) & m_statusFormMask) != m_statusFormBits)
        fail(tr("Принтер %1 не ответил на запрос состояния").arg(m_link->peerName()));
    else if (answer.at(0) & m_statusFailMask)
        fail(tr("Принтер %1 не в сети (нет бумаги, открыта крышка или ошибка)").arg(m_link->peerName()));
    else
        succeed();
}

void JobSender::succeed()
{
    // Reported before closing, so a connection error during the close can no longer turn a printed
    // job into a failed one.
    finishOnce(true, QString());
    m_link->closeGracefully();
    // A printer that keeps its side open is left after the stall time-out.
    QTimer::singleShot(qMax(0, m_stallTimeoutMs), this, &QObject::deleteLater);
}

void JobSender::fail(const QString& message)
{
    if (m_finished)
        return;
    // finishOnce() comes before abort(), because signals raised by the abort must find m_finished
    // already set.
    finishOnce(false, message);
    m_link->abort();
    deleteLater();
}

void JobSender::finishOnce(bool ok, const QString& message)
{
    // Set before finished() is emitted, so a slot that calls cancel() in answer changes nothing.
    m_finished = true;
    m_connectTimer.stop();
    m_stallTimer.stop();
    m_pauseTimer.stop();
    m_deliveryTimer.stop();
    emit finished(ok, message);
}

} // namespace Printing
