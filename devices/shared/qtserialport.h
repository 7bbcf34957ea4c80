#pragma once

#include "devices/shared/iserialport.h"

#include <QHash>

class QSerialPort;

namespace KktPrintingShared {

// The serial ports of this platform through QSerialPort: 8 data bits, no
// parity, one stop bit, no flow control. The ports live on this object's
// thread; calls from other threads are carried over to it and wait for it.
class QtSerialPort : public ISerialPort
{
    Q_OBJECT
public:
    explicit QtSerialPort(QObject* parent = nullptr);
    ~QtSerialPort() override;

    QStringList availablePorts() override;
    bool open(QString name, int baudRate) override;
    void close(QString name) override;
    bool isOpen(QString name) override;
    void write(QString name, QByteArray data) override;
    QByteArray readAll(QString name) override;

private:
    template <typename F>
    auto onOwnThread(F&& work);

    QHash<QString, QSerialPort*> m_ports;
};

} // namespace KktPrintingShared
