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
};

} // namespace KktPrintingShared
