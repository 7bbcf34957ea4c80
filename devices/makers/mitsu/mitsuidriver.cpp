/*
 * Keeps a queue of commands and lets one of them at a time travel to the register. sendCommand()
 * queues and posts start(), which writes the head and starts the timer; incoming bytes gather in
 * m_received until isWholeAnswer() accepts them, and classifyReceived() turns them into a result.
 * A whole answer, a time-out, an overlong answer, a lost link and a failed connection all end in
 * answerHead(), which finishes the head's future and posts start() for the next. Whether the
 * register counts as connected is tracked apart from this, in m_kktConnected.
 */
#include "devices/makers/mitsu/mitsuidriver.h"

#include "devices/makers/mitsu/mitsucommands.h"

#include <QTextCodec>

#include <utility>

namespace Mitsu {

namespace {

QTextCodec* windows1251()
{
    static QTextCodec* codec = QTextCodec::codecForName("Windows-1251");
    return codec;
}

IDriver::MitsuAnswer failure(const QString& answer, const QString& error)
{
    return {answer, 1, error};
}

} // namespace

IDriver::IDriver(QObject* parent) : QObject(parent)
{
    m_answerTimer.setSingleShot(true);
    m_answerTimer.setInterval(20000);
    connect(&m_answerTimer, &QTimer::timeout, this, &IDriver::onAnswerTimeout);
    connect(this, &IDriver::connected, this, &IDriver::onConnected);
    connect(this, &IDriver::disconnected, this, &IDriver::onDisconnected);
    connect(this, &IDriver::timoutConnect, this, &IDriver::onTimeoutConnect);
}

IDriver::~IDriver()
{
    // The queued commands' futures finish with the promises' fallback.
    m_requests.clear();
}

QByteArray IDriver::encode(const QByteArray& command)
{
    QByteArray bytes = windows1251()->fromUnicode(QString::fromUtf8(command));
    return bytes.replace('"', '\'');
}

QString IDriver::decode(const QByteArray& bytes)
{
    return windows1251()->toUnicode(bytes);
}

QFuture<IDriver::MitsuAnswer> IDriver::sendCommand(const QByteArray& command)
{
    // start() never writes an empty head, so one in the queue would hold up every command behind
    // it.
    if (command.isEmpty())
        return QtFuture::makeReadyFuture(MitsuAnswer{});
    auto promise = std::make_shared<KktPrintingShared::SurePromise<MitsuAnswer>>(
        failure(QString(), tr("Связь с кассой прервана")));
    m_requests.enqueue({promise, command});
    // Posted, so the caller has its future before anything is written.
    QTimer::singleShot(0, this, &IDriver::start);
    return promise->future();
}

void IDriver::start()
{
    // Only one command is ever on the wire; the next goes when it is answered.
    if (m_requests.isEmpty() || m_onWire || m_requests.head().command.isEmpty())
        return;
    // All state is set before write(), so bytes or a close signalled from inside it already count
    // for this command.
    m_onWire = true;
    m_received.clear();
    discardStale();
    connect(this, &IDriver::readyRead, this, &IDriver::onSocketReadyReadData, Qt::UniqueConnection);
    m_answerTimer.start();
    write(m_requests.head().command);
}

void IDriver::onSocketReadyReadData()
{
    if (bytesAvailable() < 1)
        return;
    m_received += readAll();
    if (m_received.size() > MaxAnswerSize) {
        onAnswerTooLong();
        return;
    }
    if (!m_onWire || !isWholeAnswer(m_received))
        return;
    disconnect(this, &IDriver::readyRead, this, &IDriver::onSocketReadyReadData);
    const QByteArray bytes = std::exchange(m_received, QByteArray());
    answerTaken();
    processAnswer(bytes);
}

bool IDriver::isWholeAnswer(const QByteArray&) const
{
    return true;
}

IDriver::MitsuAnswer IDriver::classify(const QByteArray& bytes)
{
    QString text = decode(bytes);
    // Tested on the raw bytes and only at their start; a success text keeps its doubled
    // apostrophes, an error text does not.
    if (bytes.startsWith("<OK"))
        return {text, 0, QString()};
    text.replace(QLatin1String("''"), QLatin1String("'"));
    if (text.contains(QLatin1String("<ERROR"))) {
        // An error answer stays an error when its number is unreadable or 0.
        const int code = text.contains(QLatin1String("No=")) ? number(attributeValue(QStringLiteral("No"), text)) : 0;
        return {text, code > 0 ? code : 1, RegisterError};
    }
    return unreadable(bytes);
}

IDriver::MitsuAnswer IDriver::unreadable(const QByteArray& bytes)
{
    return failure(decode(bytes), tr("Касса прислала непонятный ответ"));
}

IDriver::MitsuAnswer IDriver::classifyReceived(const QByteArray& bytes) const
{
    return classify(bytes);
}

void IDriver::processAnswer(const QByteArray& bytes)
{
    if (m_requests.isEmpty())
        return;
    answerHead(classifyReceived(bytes));
}

void IDriver::answerHead(const MitsuAnswer& answer)
{
    m_answerTimer.stop();
    m_onWire = false;
    m_received.clear();
    if (m_requests.isEmpty())
        return;
    // Taken off the queue before its future finishes, so a continuation that sends another command
    // finds the queue in order.
    const Request request = m_requests.dequeue();
    request.promise->finish(answer);
    if (!m_requests.isEmpty())
        QTimer::singleShot(0, this, &IDriver::start);
}

void IDriver::linkLost()
{
    if (!m_onWire)
        return;
    disconnect(this, &IDriver::readyRead, this, &IDriver::onSocketReadyReadData);
    if (bytesAvailable() > 0)
        m_received += readAll();
    // The default isWholeAnswer() accepts even no bytes, so emptiness is tested first; a whole
    // answer received before the close still counts.
    if (!m_received.isEmpty() && isWholeAnswer(m_received)) {
        processAnswer(std::exchange(m_received, QByteArray()));
        return;
    }
    const QString partial = decode(m_received);
    answerHead(failure(partial, partial.isEmpty() ? tr("Касса закрыла соединение, не ответив")
                                                  : tr("Касса закрыла соединение, не дослав ответ")));
}

void IDriver::onAnswerTimeout()
{
    if (!m_onWire)
        return;
    disconnect(this, &IDriver::readyRead, this, &IDriver::onSocketReadyReadData);
    const QString partial = decode(m_received);
    // Given up before answerHead() posts the next command, so late bytes of this answer are not
    // taken for the next one's.
    abandonExchange();
    answerHead(failure(partial, partial.isEmpty() ? tr("Касса не ответила вовремя")
                                                  : tr("Касса не дослала ответ вовремя")));
}

void IDriver::onAnswerTooLong()
{
    if (!m_onWire) {
        m_received.clear();
        return;
    }
    disconnect(this, &IDriver::readyRead, this, &IDriver::onSocketReadyReadData);
    abandonExchange();
    answerHead(failure(QString(), tr("Касса прислала слишком длинный ответ")));
}

void IDriver::connectKkt()
{
    m_disconnectRequested = false;
    if (!isConnected())
        connectDevice();
}

void IDriver::disconnectKkt()
{
    m_disconnectRequested = true;
    if (isConnected()) {
        disconnectDevice();
    } else if (m_kktConnected) {
        // With no connection left to report its end, the change of state is announced here.
        m_kktConnected = false;
        emit kktConnectedChanged(false);
    }
}

void IDriver::onConnected()
{
    if (!m_kktConnected) {
        m_kktConnected = true;
        emit kktConnectedChanged(true);
    }
}

void IDriver::onDisconnected()
{
    // A close nobody asked for leaves the state as it is: a TCP link closes after each answer, and
    // the register still counts as connected.
    if (!m_disconnectRequested)
        return;
    m_disconnectRequested = false;
    if (m_kktConnected) {
        m_kktConnected = false;
        emit kktConnectedChanged(false);
    }
}

void IDriver::onTimeoutConnect()
{
    if (isConnected())
        return;
    m_kktConnected = false;
    // Sent even when the state was already false, because a caller waiting for the connection
    // learns the outcome from it.
    emit kktConnectedChanged(false);
    if (!m_requests.isEmpty()) {
        disconnect(this, &IDriver::readyRead, this, &IDriver::onSocketReadyReadData);
        // Only the head fails; answerHead() goes on with the rest. When nothing was written the
        // answer is marked unsent, which tells the caller that the register never got the command.
        answerHead({tr("Не удалось отправить"), 1, tr("Истек таймаут"), !commandWritten()});
    }
}

} // namespace Mitsu
