#include "devices/makers/orbek/orbekkkt_driver.h"

#include "devices/kkt/answercodes.h"
#include "devices/kkt/kktexception.h"
#include "devices/makers/orbek/rvk10handle.h"
#include "devices/shared/callthreads.h"
#include "devices/shared/failedfuture.h"
#include "devices/shared/surepromise.h"
#include "devices/shared/whenfinished.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPair>

#include <chrono>

namespace {

// The library's calls wait on their registers (up to their time-outs): they
// run on threads of their own, so that a slow register never holds a thread
// of the program's pool. One call at a time per register (the busy flag), a
// thread for each register that has one, idle ones ending after a minute. A
// call for which no thread can be made (the process at its thread limit) is
// answered at once as a failed call. Never destroyed: a call may still run
// when the program ends.
KktPrintingShared::CallThreads& registerCalls()
{
    static auto* const calls = new KktPrintingShared::CallThreads(64, std::chrono::seconds(60));
    return *calls;
}

QString refusalText(const char* text)
{
    return OrbekKkt_Driver::tr(text);
}

// The library's answer text, telling also that the library opened the shift
// for the task itself ("shiftAutoOpened"): the register then made the shift's
// opening report before the task's document.
QString withShiftOpened(const Kkt::Rvk10Handle::JsonResult& result)
{
    if (!result.shiftOpened)
        return result.answer;
    QJsonDocument document = QJsonDocument::fromJson(result.answer.toUtf8());
    if (!document.isObject())
        return result.answer;
    QJsonObject answer = document.object();
    answer.insert(QStringLiteral("shiftAutoOpened"), true);
    return QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

} // namespace

OrbekKkt_Driver::OrbekKkt_Driver(QObject* parent)
    : AbstractOrbekKktDriver(parent), m_handle(std::make_shared<Kkt::Rvk10Handle>())
{
}

OrbekKkt_Driver::~OrbekKkt_Driver()
{
    // A call in flight keeps the handle alive; closing it ends the call's
    // wait on the register, and the last holder destroys the handle.
    if (isBusy())
        m_handle->close();
}

void OrbekKkt_Driver::abortCall()
{
    ++*m_aborts;
    if (isBusy())
        m_handle->close();
}

bool OrbekKkt_Driver::setSettings(const QJsonObject& settings)
{
    if (isBusy()) {
        emit error(refusalText("изменение настроек отменено, ККТ занят"));
        return false;
    }
    return m_handle->setSettings(QString::fromUtf8(QJsonDocument(settings).toJson()));
}

QString OrbekKkt_Driver::settingsError() const
{
    return m_handle->errorDescription();
}

void OrbekKkt_Driver::orbekConnect()
{
    runConnection(true, "подключение отменено, ККТ занят");
}

void OrbekKkt_Driver::orbekDisconnect()
{
    runConnection(false, "отключение отменено, ККТ занят");
}

void OrbekKkt_Driver::runConnection(bool open, const char* refusal)
{
    if (!acquireBusy()) {
        emit error(refusalText(refusal));
        return;
    }
    emit busyChanged(true);
    const std::shared_ptr<Kkt::Rvk10Handle> handle = m_handle;
    const std::shared_ptr<std::atomic<int>> aborts = m_aborts;
    const int abortsBefore = aborts->load();
    // The state after the call, and the library's reason when it did not open.
    const QFuture<QPair<bool, QString>> call = registerCalls().run([handle, open, aborts, abortsBefore] {
        if (open && aborts->load() == abortsBefore)
            handle->open();
        if (!open || aborts->load() != abortsBefore)
            handle->close();
        const bool opened = handle->isOpened();
        return qMakePair(opened, open && !opened ? handle->errorDescription() : QString());
    });
    KktPrintingShared::whenFinished(call, this, [this](const KktPrintingShared::Settled<QPair<bool, QString>>& state) {
        releaseBusy();
        emit busyChanged(false);
        const bool connected = state.value && state.value->first;
        m_connected.store(connected);
        if (state.value && !state.value->second.isEmpty())
            emit error(state.value->second);
        emit connectStateChanged(connected);
    });
}

QFuture<AbstractOrbekKktDriver::OrbekAnswer> OrbekKkt_Driver::execTask(const QString& task)
{
    if (!acquireBusy()) {
        emit error(refusalText("выполнение задачи отменено, ККТ занят"));
        return KktPrintingShared::failedFuture<OrbekAnswer>(KktException(Kkt::AnswerCode::Busy));
    }
    emit busyChanged(true);
    const std::shared_ptr<Kkt::Rvk10Handle> handle = m_handle;
    const int abortsBefore = m_aborts->load();
    const QFuture<Kkt::Rvk10Handle::JsonResult> call =
        registerCalls().run([handle, task] { return handle->processJson(task); });
    // What the caller gets when this driver goes before the answer came.
    auto promise = std::make_shared<KktPrintingShared::SurePromise<OrbekAnswer>>(
        OrbekAnswer{QString(), Kkt::AnswerCode::NoAnswer, tr("Задание не выполнено: драйвер ККТ остановлен")});
    const QFuture<OrbekAnswer> result = promise->future();
    KktPrintingShared::whenFinished(call, this, [this, promise, abortsBefore](const KktPrintingShared::Settled<Kkt::Rvk10Handle::JsonResult>& done) {
        // The error of the task was read on the call's thread, before the
        // busy flag goes: no other call can come between.
        releaseBusy();
        emit busyChanged(false);
        // Ended by abortCall: the handle was closed under it.
        if (m_aborts->load() != abortsBefore && m_connected.exchange(false))
            emit connectStateChanged(false);
        if (!done.value) {
            promise->finish({QString(), Kkt::AnswerCode::NoAnswer, tr("Вызов драйвера ККТ завершился ошибкой")});
            return;
        }
        promise->finish({withShiftOpened(*done.value), done.value->errorCode, done.value->error});
    });
    return result;
}
