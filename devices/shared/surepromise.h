#pragma once

#include "devices/shared/settled.h"

#include <QFuture>
#include <QPromise>

#include <exception>
#include <utility>

namespace KktPrintingShared {

// Finishes `target` (anything with finish(value), fail(error) and cancel())
// as the settled future did.
template <typename Target, typename T>
void settleInto(Target& target, const Settled<T>& settled)
{
    if (settled.value)
        target.finish(*settled.value);
    else if (settled.error)
        target.fail(settled.error);
    else
        target.cancel();
}

// A promise that always finishes: with the value, the exception or the
// cancellation it is given, or, when it is destroyed unfinished (its owner
// went away with work pending), with the fallback value fixed at creation.
// Held by shared pointer by whatever may finish it.
template <typename T>
class SurePromise
{
public:
    explicit SurePromise(T fallback) : m_fallback(std::move(fallback)) { m_promise.start(); }
    SurePromise(const SurePromise&) = delete;
    SurePromise& operator=(const SurePromise&) = delete;
    ~SurePromise()
    {
        if (!m_finished)
            finish(m_fallback);
    }

    QFuture<T> future() { return m_promise.future(); }
    bool isFinished() const { return m_finished; }
    void setFallback(T fallback) { m_fallback = std::move(fallback); }

    void finish(const T& value)
    {
        if (m_finished)
            return;
        m_finished = true;
        m_promise.addResult(value);
        m_promise.finish();
    }

    void fail(std::exception_ptr error)
    {
        if (m_finished)
            return;
        m_finished = true;
        m_promise.setException(error);
        m_promise.finish();
    }

    void cancel()
    {
        if (m_finished)
            return;
        m_finished = true;
        m_promise.future().cancel();
        m_promise.finish();
    }

    // Finishes as the settled future did.
    void settleFrom(const Settled<T>& settled) { settleInto(*this, settled); }

private:
    QPromise<T> m_promise;
    T m_fallback;
    bool m_finished = false;
};

} // namespace KktPrintingShared
