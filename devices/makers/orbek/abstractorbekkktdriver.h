#pragma once

#include <QFuture>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <atomic>

// The link of one Orbek register to the first driver library: opening,
// closing and JSON tasks, each run away from the caller's thread, one at a
// time. While an operation is in flight the driver is busy and refuses every
// further request with a text on error(); a refused task's future holds a
// KktException of code Kkt::AnswerCode::Busy.
class AbstractOrbekKktDriver : public QObject
{
    Q_OBJECT
public:
    // The result of one JSON task.
    struct OrbekAnswer
    {
        QString answer; // the library's answer text; null when the task failed
        int errorCode = 0;
        QString error;
    };

    // A task that ended without the library's answer (the call failed in
    // the program, or the driver went away with the task in flight) answers
    // Kkt::AnswerCode::NoAnswer.

    explicit AbstractOrbekKktDriver(QObject* parent = nullptr);

    virtual void orbekConnect() = 0;
    virtual void orbekDisconnect() = 0;
    virtual QFuture<OrbekAnswer> execTask(const QString& task) = 0;
    virtual bool isConnected() const = 0;
    virtual bool isBusy() const { return m_busy.load(); }
    // Ends the operation in flight (an open, a task) as a lost link, from
    // the caller's thread; its report follows as usual. Nothing when idle.
    virtual void abortCall() {}

signals:
    void connectStateChanged(bool connected);
    void taskExecuted(QString task, QString answer, int errorCode, QString error);
    void busyChanged(bool busy);
    void error(QString error);

protected:
    // Takes the busy flag; false when another operation holds it.
    bool acquireBusy();
    void releaseBusy();

private:
    std::atomic<bool> m_busy{false};
};

Q_DECLARE_METATYPE(AbstractOrbekKktDriver::OrbekAnswer)
