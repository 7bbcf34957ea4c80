#include "devices/makers/mitsu/mitsucomdriver.h"

#include "devices/shared/nativeserialport.h"

#include <QDebug>

#include <cstring>

namespace Mitsu {

namespace {

constexpr char Stx = 0x02;
constexpr char Etx = 0x03;

KktPrintingShared::NativeSerialPort* port()
{
    return KktPrintingShared::NativeSerialPort::instance();
}

char checkByte(const QByteArray& bytes)
{
    char check = 0;
    for (const char byte : bytes)
        check = char(check ^ byte);
    return check;
}

} // namespace

ComDriver::ComDriver(const QString& portName, int baudRate, QObject* parent)
    : IDriver(parent), m_portName(portName), m_baudRate(baudRate)
{
}

bool ComDriver::isConnected() const
{
    // The port is open and this object hears it.
    return m_subscribed && port()->isOpen(m_portName);
}

bool ComDriver::isEmpty() const
{
    return m_portName.isEmpty();
}

void ComDriver::connectDevice()
{
    if (!m_portName.isEmpty() && !port()->isOpen(m_portName))
        port()->open(m_portName, m_baudRate);
    // Also on a port left open by an earlier driver object of the register.
    if (!m_portName.isEmpty() && !m_subscribed)
        m_subscribed = port()->subscribe(m_portName, this, &ComDriver::_newReadData, &ComDriver::_errorOccurred);
    // A port that could not be opened is not reported as connected.
    QTimer::singleShot(connectTimeout(), this, [this] {
        if (isConnected())
            emit connected();
        else
            emit timoutConnect();
    });
}

void ComDriver::disconnectDevice()
{
    // The port stays open for the process; the register is only released.
    emit disconnected();
}

QByteArray ComDriver::frame(const QByteArray& command)
{
    const QByteArray payload = encode(command).trimmed();
    if (payload.size() > MaxPayload)
        return QByteArray();
    QByteArray bytes;
    bytes.append(Stx);
    bytes.append(char(payload.size() & 0xFF));
    bytes.append(char((payload.size() >> 8) & 0xFF));
    bytes.append(payload);
    bytes.append(Etx);
    bytes.append(checkByte(bytes));
    return bytes;
}

void ComDriver::write(const QByteArray& data, int length)
{
    QByteArray bytes = frame(data);
    if (length >= 0)
        bytes = bytes.left(length);
    port()->write(m_portName, bytes);
}

qint64 ComDriver::bytesAvailable() const
{
    return frameEnd() != 0 ? m_buffer.size() : 0;
}

qint64 ComDriver::read(char* data, qint64 maxLength)
{
    const qint64 count = qMin<qint64>(m_buffer.size(), maxLength);
    std::memcpy(data, m_buffer.constData(), size_t(count));
    m_buffer.remove(0, count);
    return count;
}

qsizetype ComDriver::frameEnd() const
{
    const qsizetype stx = m_buffer.indexOf(Stx);
    if (stx >= 0 && m_buffer.size() - stx >= 3) {
        const int length = quint8(m_buffer.at(stx + 1)) | (quint8(m_buffer.at(stx + 2)) << 8);
        if (length <= MaxPayload) {
            const qsizetype end = stx + 3 + length + 2;
            if (m_buffer.size() >= end)
                return end;
            return m_buffer.size() > MaxAnswerSize ? -1 : 0;
        }
    }
    // Bytes past the answer limit that make no frame are handed over as they
    // came: they read as a broken answer.
    if (m_buffer.size() > MaxAnswerSize)
        return -1;
    const qsizetype etx = m_buffer.indexOf(Etx);
    return etx >= 0 && etx + 1 < m_buffer.size() ? -1 : 0;
}

QByteArray ComDriver::readAll()
{
    const qsizetype end = frameEnd();
    if (end == 0)
        return QByteArray();
    m_handedOverBroken = true;
    if (end < 0)
        return std::exchange(m_buffer, QByteArray());
    const qsizetype stx = m_buffer.indexOf(Stx);
    const QByteArray whole = m_buffer.mid(stx, end - stx);
    m_buffer.remove(0, end);
    const int length = int(whole.size()) - 5;
    if (whole.at(3 + length) != Etx || checkByte(whole.left(whole.size() - 1)) != whole.back())
        return whole;
    m_handedOverBroken = false;
    return whole.mid(3, length);
}

IDriver::MitsuAnswer ComDriver::classifyReceived(const QByteArray& bytes) const
{
    return m_handedOverBroken ? unreadable(bytes) : classify(bytes);
}

void ComDriver::_newReadData(QByteArray data)
{
    // Kept up to one byte past the answer limit: a link that streams cannot
    // fill memory; the rest is dropped until the next exchange clears the buffer.
    const qsizetype room = MaxAnswerSize + 1 - m_buffer.size();
    if (room <= 0)
        return;
    m_buffer.append(data.left(room));
    // Called under the serial front's lock: the answer is taken from the
    // event loop, where writing the next command cannot need that lock.
    if (frameEnd() != 0)
        QMetaObject::invokeMethod(this, &IDriver::readyRead, Qt::QueuedConnection);
}

void ComDriver::_errorOccurred(QString message)
{
    qCritical().noquote() << Q_FUNC_INFO << message << "error";
}

} // namespace Mitsu
