#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class ILocalSyncDbService;
class QTimer;

// Sends flows to the master terminal over the waiter link and hands each answer
// to the caller that sent it. Answers are matched to their request by the
// request id the link returns from sendRunFlow() and carries back as
// "request_id" in flowResult. Every caller is answered exactly once: with the
// master's "error_message" and "error_description", or — link down, nothing
// sent, or no answer within the time-out — with "Сервер не доступен" and
// "Попробуйте в другой раз".
class RemoteDispatcher : public QObject
{
    Q_OBJECT
public:
    using Answer = std::function<void(const QString& message, const QString& description)>;

    static constexpr int DefaultTimeoutMs = 30000;

    explicit RemoteDispatcher(ILocalSyncDbService* link, QObject* parent = nullptr);
    ~RemoteDispatcher() override;

    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    int timeout() const { return m_timeoutMs; }

    // Requests waiting for their answer.
    int pendingCount() const { return m_pending.size(); }

    void remoteDispatch(const QString& name, const QJsonObject& args, Answer answer);

    static QString unavailableMessage();
    static QString unavailableDescription();

private slots:
    void onFlowResult(const QJsonObject& obj);

private:
    struct Pending
    {
        QString name;
        Answer answer;
        QTimer* timer = nullptr;
    };

    void onTimeout(const QString& requestId);
    static void answerUnavailable(const Answer& answer);

    QPointer<ILocalSyncDbService> m_link;
    int m_timeoutMs = DefaultTimeoutMs;
    QHash<QString, Pending> m_pending;
};
