#pragma once

#include "devices/shared/surepromise.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QTimer>

#include <memory>

namespace Mitsu {

// The link to a Mitsu register: commands (UTF-8 texts) are queued, put on the
// wire one at a time in Windows-1251, and each gets one answer through its
// future: the register's answer, or a failure when the register cannot be
// reached, closes the link without a whole answer or stays silent longer than
// the answer time-out. Nothing here blocks the thread it lives on (the
// device's), which must run an event loop.
class IDriver : public QObject
{
    Q_OBJECT
public:
    struct MitsuAnswer
    {
        QString answer;    // the register's text (decoded), or what came of it
        int errorCode = 0; // 0 success; the register's error number; 1 otherwise
        QString error;     // "error" for a register error answer, else the failure's text
        // The command was never written: no connection was made for it.
        bool unsent = false;
    };
    // The error text that marks a register's own error answer.
    static inline const QString RegisterError = QStringLiteral("error");
    // The most bytes an answer may take, far above any real answer: a link
    // that sends more fails the exchange at once as a broken answer, so that
    // a device that streams cannot fill memory until the answer time-out.
    static constexpr qsizetype MaxAnswerSize = 64 * 1024;

    explicit IDriver(QObject* parent = nullptr);
    ~IDriver() override;

    // Queues one command; an empty command is answered at once with success.
    QFuture<MitsuAnswer> sendCommand(const QByteArray& command);
    void connectKkt();
    void disconnectKkt();
    bool kktConnected() const { return m_kktConnected; }
    // How long the answer to a command may take (20000 ms by default).
    void setAnswerTimeout(int ms) { m_answerTimer.setInterval(ms); }

    virtual bool isConnected() const = 0;
    // No address was given: the register cannot be reached.
    virtual bool isEmpty() const = 0;
    virtual void connectDevice() = 0;
    virtual void disconnectDevice() = 0;
    virtual void write(const QByteArray& data, int length = -1) = 0;
    virtual qint64 bytesAvailable() const = 0;
    virtual qint64 read(char* data, qint64 maxLength) = 0;
    virtual QByteArray readAll() = 0;
    virtual int connectTimeout() const = 0;
    // Whether anything of the command on the wire has been written (a link
    // that writes it only once its connection is made may not have).
    virtual bool commandWritten() const { return true; }

    // The answer of a register's text: success when it begins with "<OK";
    // an error answer's number from its attribute No (doubled apostrophes
    // folded), 1 when that is missing, unreadable or 0; 1 for a text that is
    // no answer at all.
    static MitsuAnswer classify(const QByteArray& bytes);
    // The failure of bytes that are no answer ("Касса прислала непонятный ответ").
    static MitsuAnswer unreadable(const QByteArray& bytes);
    // The answer of the bytes that readAll handed over last: classify's,
    // unless the link knows them to be broken.
    virtual MitsuAnswer classifyReceived(const QByteArray& bytes) const;
    // A command as it travels: Windows-1251, double quotes as apostrophes.
    static QByteArray encode(const QByteArray& command);
    static QString decode(const QByteArray& bytes);

signals:
    void connected();
    void disconnected();
    void readyRead();
    void errorOccurred();
    void kktConnectedChanged(bool result);
    void timoutConnect();

public slots:
    void start();
    void onSocketReadyReadData();
    void onConnected();
    void onDisconnected();

protected:
    // Whether the bytes received so far are the whole answer (a stream link
    // may deliver it in pieces).
    virtual bool isWholeAnswer(const QByteArray& bytes) const;
    // The answer has been taken: a TCP link closes its connection.
    virtual void answerTaken() {}
    // The exchange was given up: whatever is still in transit is dropped.
    virtual void abandonExchange() {}
    // Before a command is written: bytes that arrived since the last answer
    // belong to no command and are dropped.
    virtual void discardStale() {}
    // The link closed while a command waited for its answer.
    void linkLost();

private:
    struct Request
    {
        std::shared_ptr<KktPrintingShared::SurePromise<MitsuAnswer>> promise;
        QByteArray command;
    };

    void processAnswer(const QByteArray& bytes);
    void answerHead(const MitsuAnswer& answer);
    void onTimeoutConnect();
    void onAnswerTimeout();
    void onAnswerTooLong();

    bool m_disconnectRequested = false;
    bool m_kktConnected = false;
    QQueue<Request> m_requests;
    // The head command has been written and waits for its answer.
    bool m_onWire = false;
    QByteArray m_received;
    QTimer m_answerTimer;
};

} // namespace Mitsu

Q_DECLARE_METATYPE(Mitsu::IDriver::MitsuAnswer)
