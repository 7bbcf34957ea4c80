#pragma once

#include "devices/kkt/idevice.h"
#include "devices/kkt/lastdocument.h"
#include "devices/makers/mitsu/mitsuidriver.h"
#include "devices/makers/mitsu/mitsukktdevicemembers.h"

#include <QJsonArray>
#include <QMap>
#include <QQueue>

#include <memory>

namespace Kkt {
class CustomTask;
}

namespace Mitsu {

// A Mitsu register (family 3, type "mitsu"), reached with text commands over
// TCP ("interface" "tcp/ip": "ip", "ip_port") or a serial line ("com_file",
// "baud_rate"). "time_zone" is the register's time-zone code (1 to 11);
// "answer_timeout_ms" (20000) bounds the wait for each answer. A port beyond
// 1 to 65535 is refused by kktConnect with a text naming the setting.
//
// Each task is a list of commands sent one after another; the first failed
// answer ends the list. A task's answer is {"xml": the answer texts, each
// followed by a space, apostrophes doubled}. A receipt, cash or printed
// document that fails is cancelled on the register, so the next can be made.
// A fiscal document whose making command was answered is made (a later
// failure, of its printing, does not undo it); one whose making command got
// no answer that can be read, or whose receipt numbers cannot be read, is
// answered with OutcomeUnknownCode; a task one of whose commands, at or
// before the making one, was never written (no connection was made for it)
// with AnswerCode::NotSent, once the document it opened is cancelled (or left
// open to cancel, as for any failure): every command before it was answered,
// so nothing of the task is still on its way. The last document (LastDocumentTask) is
// read from the fiscal storage, shift, document and registration queries. The
// status poll reads eight queries into the device's information and ends
// with the start-up batch (set the time zone, device jobs 2 and 1). A
// register may be shared with another terminal: a document open on it is
// cancelled only where it can be this terminal's (ownOpenDocument()), never
// on every poll: since start, until this run has asked the register or begun
// a document of its own, the question before anything else (one that does
// not only tell) cancels it; once a document task of ours failed and its
// cancellation did not reach the register, the next question or start-up
// batch cancels it. The register is connected for each
// burst of tasks.
class KktDevice : public Kkt::IDevice
{
    Q_OBJECT
public:
    using MitsuAnswer = IDriver::MitsuAnswer;
    explicit KktDevice(const QJsonObject& settings, QObject* parent = nullptr);
    ~KktDevice() override;

    QSharedPointer<Kkt::ITask> statusTask() override;
    QFuture<QJsonObject> ofdDiagnostics() override;
    QFuture<bool> kktConnect() override;
    QFuture<bool> kktDisconnect() override;
    void taskExecute(const QSharedPointer<Kkt::ITask>& task) override;
    QList<QSharedPointer<Kkt::ITask>> serviceTasks() override;
    // A serial line carries the commands one after another, and the register
    // answers them in that order; over TCP every command is a connection of
    // its own, with no order between them.
    bool answersInOrder() const override { return m_serialLine; }

    // Runs the commands in order; the list holds one answer per command, or
    // only the failed answer (with the error table's text) when one fails.
    QFuture<QList<MitsuAnswer>> executeCommand(QQueue<QByteArray> commands, QList<MitsuAnswer> answers);
    // Queues the commands as one batch task.
    void setStartItems(const QJsonArray& commands);

    IDriver* driver() const { return m_driver; }
    const KktDeviceMembers& members() const { return m_members; }
    QString timeZone() const { return m_timeZone; }

    static QString commandsText(const QList<QByteArray>& commands);
    static MitsuAnswer mergeAnswers(const QList<MitsuAnswer>& answers);
    // The register's last document as its answers (apostrophes single) to
    // the queries of KktDeviceMembers::lastDocumentCommands tell it, and the
    // answer to the query of that document by its number (empty when not
    // asked or not given); a value whose form is not the register's stays
    // unknown. Its number is known only while the data operator's queue holds
    // documents (the last of them); its sign, shift, receipt number and time
    // from the document's own answer. The register tells neither its type nor
    // its total nor its positions: an unknown outcome is never attached.
    static Kkt::LastDocument lastDocumentOf(const QString& storage, const QString& shift, const QString& document,
                                            const QString& registration, const QString& exchange,
                                            const QString& fiscalDocument = {});

public slots:
    void onKktConnectedChanged(bool connected);

protected:
    // Closes the link: an exchange in hand ends as a lost link.
    void abortConnection() override;

private:
    using AnswerList = QList<MitsuAnswer>;
    using ListPromise = KktPrintingShared::SurePromise<AnswerList>;
    using Step = std::function<void(const AnswerList&)>;

    void executeStandardTask(const QSharedPointer<Kkt::ITask>& task);
    void executeCheckKmTask(const QSharedPointer<Kkt::ITask>& task);
    void executeAcceptKm(const QSharedPointer<Kkt::ITask>& task);
    // Asked first after the start (after a kill, say) about a task of ours in
    // doubt, before any document task of this run, a document found open is
    // one the terminal began and never closed: it is cancelled first and the
    // register asked again, so that what it tells is what it made, with
    // nothing left to become a document later. So is one our own task left
    // open. Otherwise (a question that only tells, or a later one) an open
    // document may be another terminal's and is only told.
    // `cancelledOne`: the document found open was cancelled (the answer says so).
    void readLastDocument(const QSharedPointer<Kkt::ITask>& task, bool openCancelled = false, bool cancelledOne = false);
    // The answer of a task whose document the register may have made.
    MitsuAnswer unknownOutcome(const MitsuAnswer& failure) const;
    // The answer of a task whose document-making command was never written.
    MitsuAnswer notDelivered(const MitsuAnswer& failure) const;
    void acceptNextCode(const QSharedPointer<Kkt::ITask>& task, int index, const AnswerList& lastAnswers, bool any);
    // Runs the list and calls `then` with its answers on this device's
    // thread, unless the device is gone by then.
    void run(const QList<QByteArray>& commands, Step then);
    void runNext(const std::shared_ptr<ListPromise>& promise, QQueue<QByteArray> commands, AnswerList answers);
    void announceStart(const QString& step, const QString& name, const QList<QByteArray>& commands);
    void announceEnd(const QString& step, const MitsuAnswer& merged);
    void answer(const QSharedPointer<Kkt::ITask>& task, const MitsuAnswer& merged);

    void onDateTime(const QString& text);
    void onVersion(const QString& text);
    void onShiftState(const QString& text);
    void onDevice(const QString& text);
    void onFnInfo(const QString& text);
    void onRegistration(const QString& text);
    void onDocumentState(const QString& text);
    void onOfdInfo(const QString& text);
    void addHandler(const QSharedPointer<Kkt::ITask>& task, void (KktDevice::*handler)(const QString&));

    IDriver* m_driver = nullptr;
    bool m_serialLine = false;
    KktDeviceMembers m_members;
    // The last failed list: the answers of its commands before the one that
    // failed, and whether the link failed (not the register).
    QList<MitsuAnswer> m_answersBeforeFailure;
    bool m_failedOnLink = false;
    // The failed command was never written (no connection was made for it).
    bool m_failedUnsent = false;
    // A setting the link cannot be made with: kktConnect refuses with it.
    QString m_settingsError;
    QString m_timeZone = QStringLiteral("1");
    std::shared_ptr<KktPrintingShared::SurePromise<bool>> m_pendingConnect;
    QSharedPointer<Kkt::ITask> m_dateTimeTask;
    QSharedPointer<Kkt::ITask> m_versionTask;
    QSharedPointer<Kkt::ITask> m_deviceTask;
    QSharedPointer<Kkt::ITask> m_fnInfoTask;
    QSharedPointer<Kkt::ITask> m_registrationTask;
    QSharedPointer<Kkt::ITask> m_shiftStateTask;
    QSharedPointer<Kkt::ITask> m_ofdInfoTask;
    QSharedPointer<Kkt::ITask> m_documentStateTask;
    QMap<QString, QString> m_taxationNames;
};

} // namespace Mitsu
