#pragma once

#include "devices/kkt/idevice.h"
#include "devices/kkt/itaskjsonbuilder.h"

#include <memory>

namespace Mock {

// A register that exists only inside the program (the first maker's family,
// type "orbek", chosen while the terminal's own mock mode is on). It
// connects at once, executes every task at once in the calling thread,
// checks receipts for consistency and answers with synthetic fiscal data.
// Its fiscal memory (per register uuid, for the life of the program) counts
// the documents it made (receipts, repeated receipts, shift openings and
// closings, cash movements) and holds the last one, which it answers
// LastDocumentTask with; a receipt's answer names the document by that count.
//
// Tasks reach it in the first maker's JSON form, made by the converter it is
// given, else by the process-wide one (setDefaultConverter; the first
// maker's converter, Orbek::TaskJsonBuilder, until another is set). The
// form is what it announces for the task journal, so a journalled task can
// be sent again as it was recorded.
class KktDevice : public Kkt::IDevice
{
    Q_OBJECT
public:
    explicit KktDevice(const QJsonObject& settings, QObject* parent = nullptr,
                       std::shared_ptr<const Kkt::ITaskJsonBuilder> converter = {});

    static void setDefaultConverter(std::shared_ptr<const Kkt::ITaskJsonBuilder> converter);
    static std::shared_ptr<const Kkt::ITaskJsonBuilder> defaultConverter();

    QSharedPointer<Kkt::ITask> statusTask() override;
    bool isShared() const override;
    QFuture<QJsonObject> ofdDiagnostics() override;
    QFuture<bool> kktConnect() override;
    QFuture<bool> kktDisconnect() override;
    void taskExecute(const QSharedPointer<Kkt::ITask>& task) override;
    QList<QSharedPointer<Kkt::ITask>> serviceTasks() override;
    // A task has ended before the next one (a question) begins.
    bool answersInOrder() const override { return true; }

private:
    QJsonObject receiptAnswer(const QJsonDocument& document, const QString& type);
    // Counts a document of the type (and total in kopecks) in the fiscal
    // memory; its number.
    qint64 makeDocument(const QString& type, qint64 total, const QString& sign, const QJsonObject& receipt = {});
    static QJsonObject statusAnswer();

    std::shared_ptr<const Kkt::ITaskJsonBuilder> m_converter;
    QSharedPointer<Kkt::ITask> m_deviceInfoTask;
    QSharedPointer<Kkt::ITask> m_statusTask;
    QSharedPointer<Kkt::ITask> m_fnTask;
    QSharedPointer<Kkt::ITask> m_exchangeStatusTask;
    QSharedPointer<Kkt::ITask> m_registrationTask;
};

} // namespace Mock
