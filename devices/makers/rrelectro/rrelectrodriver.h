#pragma once

#include <QFuture>
#include <QObject>
#include <QString>

#include <atomic>

// The link of one RR-Electro register to the second driver library's JSON
// request API: it configures the library with the register's connection URI
// and runs JSON task texts through kkt_driver::request / kkt_driver::response
// (reached through the bridge module, RRElectroLibrary, loaded at the first
// call) on a thread of its own (never one of the program's pool). The library keeps one register address for the
// whole process (that of its last "configure"), so the tasks of every
// register of the process are serialised here, and a register whose address
// is not the library's configures it again before its task.
class RRElectroDriver : public QObject
{
    Q_OBJECT
public:
    struct RRElectroAnswer
    {
        QString answer; // the whole answer text; empty for a failure or a non-JSON answer
        int errorCode = 0;
        QString error;
    };

    // A library answer that is not JSON (or none at all) answers
    // Kkt::AnswerCode::NoAnswer: never success, so that a lost sale cannot
    // pass for a sale. Every call answers Kkt::AnswerCode::NoLibrary while
    // the driver library cannot be loaded: nothing reached the register.

    explicit RRElectroDriver(QObject* parent = nullptr);

    void setComFile(const QString& value);
    void setBaudRate(const QString& value);
    void setIpAddress(const QString& value);
    void setIpPort(int value);
    void setTcpTimeout(int ms) { m_tcpTimeout = ms; }
    bool hasAddress() const { return !m_comFile.isEmpty() || !m_ipAddress.isEmpty(); }
    // The register is reached over its serial line (which the URI takes
    // before an IP address).
    bool isSerial() const { return !m_comFile.isEmpty(); }

    bool isConnected() const { return m_connected.load(); }
    // Sends the "configure" task (once while one is outstanding); the outcome
    // comes through kktConnectedChanged.
    void connect();
    // The connection URI that connect() sends.
    QString uri() const;

    QFuture<RRElectroAnswer> execTask(const QString& taskJson);
    // Whether a document (a receipt) is open on the register now, and with
    // `cancel`, cancels it. The JSON requests have no task for either, so
    // this goes through the library's classic interface, to this register's
    // URI, serialised with the tasks. The answer is {"openDocument": bool,
    // "cancelled": bool} (open after the cancellation, when one was made); a
    // cancellation the register refused answers its code beside that object
    // (the document stays open), one the link broke off (a negative code)
    // answers its code alone: it may have been made. A status query that
    // failed answers its code alone too, and "fr connection failed" with the
    // connection's code is a register that could not be reached (nothing was
    // sent).
    QFuture<RRElectroAnswer> settleOpenDocument(int password, bool cancel);

    // Turns one answer text of the library into an answer record.
    static RRElectroAnswer answerOf(const QByteArray& utf8);

signals:
    void kktConnectedChanged(bool connected);
    // A connection failed for want of the driver library (its reason).
    void error(QString error);

private:
    // One task through the library's request and response calls (its lock held).
    static RRElectroAnswer runInLibrary(const QByteArray& task);

    QString m_comFile;
    QString m_baudRate = QStringLiteral("115200");
    QString m_protocol = QStringLiteral("v1");
    int m_timeout = 1500;
    int m_tcpTimeout = 30000;
    QString m_ipAddress;
    int m_ipPort = 7778;
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_connecting{false};
};

Q_DECLARE_METATYPE(RRElectroDriver::RRElectroAnswer)
