/*
 * Records each cash call and answers with a future that is already finished, except for
 * ForeignFailure, whose error is thrown in a background task.
 */
#include "fakeregister.h"

#include "exceptions/textexception.h"
#include "exceptions/vlexception.h"

#include <QMutexLocker>
#include <QPromise>
#include <QtConcurrent>

#include <stdexcept>

QFuture<QJsonObject> FakeRegister::execCash(const QString& legalEntityUuid, const Kkt::CashOperation& operation)
{
    // The probe runs before any answer exists, so it reads the store as the flow left it when
    // calling; -1 means no probe was set.
    Call call{legalEntityUuid, operation, m_probe ? m_probe() : -1};
    Answer answer;
    {
        QMutexLocker lock(&m_mutex);
        m_calls << call;
        answer = m_answer;
    }
    if (answer == ForeignFailure)
        return QtConcurrent::run([]() -> QJsonObject { throw std::runtime_error("driver gone"); });
    QPromise<QJsonObject> promise;
    promise.start();
    switch (answer) {
    case Done: promise.addResult(QJsonObject{{"ok", true}}); break;
    case Refused: promise.setException(TextException(QStringLiteral("Нет бумаги"), QString())); break;
    case NotChosen: promise.setException(VLException(3)); break;
    case DeviceFailure: promise.setException(DeviceError()); break;
    case ForeignFailure: break;
    }
    promise.finish();
    return promise.future();
}

QList<FakeRegister::Call> FakeRegister::calls() const
{
    QMutexLocker lock(&m_mutex);
    return m_calls;
}
