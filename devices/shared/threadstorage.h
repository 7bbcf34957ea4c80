#pragma once

#include <QObject>

class QNetworkAccessManager;

namespace KktPrintingShared {

// Keeps one QNetworkAccessManager per thread, so that HTTP posts on
// different threads never share one. A thread's manager is made on its first
// post and deleted when the thread ends, a QThread as well as a thread that
// Qt adopted (those of CallThreads).
class ThreadStorage : public QObject
{
    Q_OBJECT
public:
    // The process-wide object; null after it has been destroyed at exit.
    static ThreadStorage* instance();
    ~ThreadStorage() override;

    // The calling thread's manager (threads that post requests only).
    QNetworkAccessManager* networkManager();

private:
    ThreadStorage();
};

} // namespace KktPrintingShared
