#pragma once

#include <QFuture>
#include <QPromise>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace KktPrintingShared {

// Threads of a driver's own for calls that wait on a register or on the
// network, or that draw documents: a call runs on an idle thread, else on a
// new one while fewer than the maximum run, else on the first that comes free
// (in the order the calls came). A thread idle for the expiry time ends; with
// NeverExpires it waits for calls as long as the object lives.
//
// QThreadPool keeps a call for which it could not make a thread (the process
// at its thread limit) as if it ran: the call never runs and, with one thread
// at most, no later call runs either. Here a call that finds no idle thread
// and for which none can be made is refused at once, and the next call tries
// again.
class CallThreads
{
public:
    // The expiry of threads that are never ended for being idle.
    static constexpr std::chrono::milliseconds NeverExpires = std::chrono::milliseconds::max();

    CallThreads(int maxThreads, std::chrono::milliseconds expiry);
    CallThreads(const CallThreads&) = delete;
    CallThreads& operator=(const CallThreads&) = delete;
    // Runs the calls in hand and waits for the threads to end.
    ~CallThreads();

    // False, and the call dropped unrun, when no thread could take it.
    bool start(std::function<void()> call);

    // The call's result (or its exception) as a future. A call that no
    // thread could take gives a future finished at once, cancelled, without
    // a result.
    template <typename F>
    QFuture<std::invoke_result_t<F>> run(F call)
    {
        if (std::optional<QFuture<std::invoke_result_t<F>>> future = tryRun(std::move(call)))
            return *future;
        QPromise<std::invoke_result_t<F>> refused;
        refused.start();
        QFuture<std::invoke_result_t<F>> future = refused.future();
        future.cancel();
        refused.finish();
        return future;
    }

    // As run, but no future when no thread could take the call. Tell a
    // refusal by this, not by a cancelled future: a call that threw reports
    // its exception through a future that Qt marks cancelled too, and a fast
    // call may have done so before its caller looks.
    template <typename F>
    std::optional<QFuture<std::invoke_result_t<F>>> tryRun(F call)
    {
        using T = std::invoke_result_t<F>;
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        QFuture<T> future = promise->future();
        const bool started = start([promise, call = std::move(call)]() mutable {
            try {
                promise->addResult(call());
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        if (!started) {
            promise->finish();
            return std::nullopt;
        }
        return future;
    }

private:
    void work();

    const int m_maxThreads;
    const std::chrono::milliseconds m_expiry;
    std::mutex m_lock;
    std::condition_variable m_ready;
    std::condition_variable m_ended;
    std::deque<std::function<void()>> m_calls;
    int m_threads = 0; // running, idle ones among them
    int m_idle = 0;
    bool m_stopping = false;
};

} // namespace KktPrintingShared
