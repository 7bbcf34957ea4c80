#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <memory>

// Runs a function on a thread of its own and waits for it: the models'
// writers are other threads than the one that shows them.
template <class Function>
void onWorker(Function function)
{
    std::unique_ptr<QThread> thread(QThread::create(function));
    thread->start();
    thread->wait();
}

// Lets queued work run until the condition holds (a safety net of 30 s).
template <class Condition>
bool waitFor(Condition condition)
{
    QDeadlineTimer deadline(30000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}
