#pragma once

#include "services/kkt/service.h"

#include <QException>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QString>

#include <functional>

// The register service of the tests: records every cash movement it is asked
// for, with what the store held at that moment, and answers as it is told.
class FakeRegister : public Kkt::Service
{
public:
    enum Answer { Done, Refused, NotChosen, DeviceFailure, ForeignFailure };

    struct Call
    {
        QString legalEntityUuid;
        Kkt::CashOperation operation;
        // What `probe` read from the store when the call came.
        qint64 probed = -1;
    };

    explicit FakeRegister(AppEnv* env) : Kkt::Service(env) {}

    QFuture<QJsonObject> execCash(const QString& legalEntityUuid, const Kkt::CashOperation& operation) override;

    void answerWith(Answer answer) { m_answer = answer; }
    // Read on the calling (flow) thread when a call comes.
    void setProbe(std::function<qint64()> probe) { m_probe = std::move(probe); }
    QList<Call> calls() const;

    // A failure of the device library (not of the program's own family).
    class DeviceError : public QException
    {
    public:
        void raise() const override { throw *this; }
        DeviceError* clone() const override { return new DeviceError(*this); }
        const char* what() const noexcept override { return "Пользователь ККТ не найден"; }
    };

private:
    mutable QMutex m_mutex;
    QList<Call> m_calls;
    Answer m_answer = Done;
    std::function<qint64()> m_probe;
};
