#pragma once

#include "devices/shared/iserialsubscribe.h"

#include <QPointer>

namespace KktPrintingShared {

// Hands a port's bytes and failures to member functions of a receiver while
// the receiver exists; afterwards the subscription is inert.
template <typename T>
class SlotSerialSubscribe : public ISerialSubscribe
{
public:
    using DataHandler = void (T::*)(QByteArray);
    using ErrorHandler = void (T::*)(QString);

    SlotSerialSubscribe(T* receiver, DataHandler dataHandler, ErrorHandler errorHandler)
        : m_receiver(receiver), m_dataHandler(dataHandler), m_errorHandler(errorHandler)
    {
    }

    void onData(QByteArray data) override
    {
        if (m_receiver && m_dataHandler)
            (m_receiver.data()->*m_dataHandler)(data);
    }

    bool isAlive() const override { return !m_receiver.isNull(); }
    void onError(QString message) override
    {
        if (m_receiver && m_errorHandler)
            (m_receiver.data()->*m_errorHandler)(message);
    }

private:
    QPointer<T> m_receiver;
    DataHandler m_dataHandler;
    ErrorHandler m_errorHandler;
};

} // namespace KktPrintingShared
