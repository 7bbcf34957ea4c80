#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

namespace KktPrintingShared {

// The platform's serial ports, addressed by port name. Incoming bytes and
// failures are signalled with the port's name.
class ISerialPort : public QObject
{
    Q_OBJECT
public:
    explicit ISerialPort(QObject* parent = nullptr);

    virtual QStringList availablePorts() = 0;
    virtual bool open(QString name, int baudRate) = 0;
    virtual void close(QString name) = 0;
    virtual bool isOpen(QString name) = 0;
    virtual void write(QString name, QByteArray data) = 0;
    virtual QByteArray readAll(QString name) = 0;

signals:
    void newReadData(QString name, QByteArray data);
    void error(QString name, QString message);
};

} // namespace KktPrintingShared
