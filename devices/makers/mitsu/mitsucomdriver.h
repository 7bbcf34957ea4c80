#pragma once

#include "devices/makers/mitsu/mitsuidriver.h"

namespace Mitsu {

// A Mitsu register on a serial line, through the process-wide serial port
// front. Commands and answers travel in frames: STX, the payload's length
// (two bytes, little-endian), the payload (at most 2040 bytes), ETX and the
// XOR of every byte before it.
class ComDriver : public IDriver
{
    Q_OBJECT
public:
    static constexpr int MaxPayload = 2040;

    ComDriver(const QString& portName, int baudRate, QObject* parent = nullptr);

    bool isConnected() const override;
    bool isEmpty() const override;
    void connectDevice() override;
    void disconnectDevice() override;
    void write(const QByteArray& data, int length = -1) override;
    qint64 bytesAvailable() const override;
    qint64 read(char* data, qint64 maxLength) override;
    // The payload of the first whole frame received (what precedes its STX
    // is dropped); a frame whose ETX or check byte is wrong, and bytes that
    // make no frame, are handed over as they came, so that they read as no
    // answer (classifyReceived), whatever text they hold.
    QByteArray readAll() override;
    MitsuAnswer classifyReceived(const QByteArray& bytes) const override;
    int connectTimeout() const override { return 1000; }

    // The frame of a command (encoded, trimmed); empty when it is too long.
    static QByteArray frame(const QByteArray& command);

    void _newReadData(QByteArray data);
    void _errorOccurred(QString message);

protected:
    void abandonExchange() override { m_buffer.clear(); }
    void discardStale() override { m_buffer.clear(); }

private:
    // The size of the first whole frame in the buffer (from its STX), 0 while
    // it is incomplete; -1 when the buffer holds an ETX and a byte after it
    // that are no frame, or more than an answer may take without a whole frame.
    qsizetype frameEnd() const;

    QString m_portName;
    int m_baudRate;
    QByteArray m_buffer;
    // What readAll handed over last was no whole, sound frame.
    bool m_handedOverBroken = false;
    bool m_subscribed = false;
};

} // namespace Mitsu
