#pragma once

#include <QFuture>

#include <exception>
#include <optional>

namespace KktPrintingShared {

// How a finished future ended: with a result, with an exception, or
// cancelled without either.
template <typename T>
struct Settled
{
    std::optional<T> value;
    std::exception_ptr error;

    bool canceled() const { return !value && !error; }
};

template <>
struct Settled<void>
{
    bool done = false;
    std::exception_ptr error;

    bool canceled() const { return !done && !error; }
};

// Reads a finished future without letting its exception escape.
template <typename T>
Settled<T> settle(QFuture<T> future)
{
    Settled<T> out;
    try {
        future.waitForFinished();
        if constexpr (std::is_void_v<T>) {
            out.done = !future.isCanceled();
        } else {
            if (!future.isCanceled() && future.resultCount() > 0)
                out.value = future.result();
        }
    } catch (...) {
        out.error = std::current_exception();
    }
    return out;
}

} // namespace KktPrintingShared
