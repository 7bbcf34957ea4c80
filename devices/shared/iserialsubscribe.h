#pragma once

#include <QByteArray>
#include <QString>

namespace KktPrintingShared {

// The one receiver of a serial port's bytes and failures.
class ISerialSubscribe
{
public:
    virtual ~ISerialSubscribe() = default;
    virtual void onData(QByteArray data) = 0;
    virtual void onError(QString message) = 0;
    // False once the receiver is gone: the port may take a new subscriber.
    virtual bool isAlive() const { return true; }
};

} // namespace KktPrintingShared
