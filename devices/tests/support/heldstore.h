#pragma once

#include "devices/shared/failedfuture.h"
#include "devices/shared/textexception.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QTimer>

#include <functional>
#include <memory>

// The store of the test lists: a write finishes on a later turn of the event
// loop (or when the test releases it, while `hold` is set), then applies its
// change to the list and finishes its future; with `fail` set it fails.
class HeldStore
{
public:
    bool hold = false;
    bool fail = false;

    template <typename T>
    QFuture<T> write(QObject* context, std::function<T()> apply)
    {
        if (fail)
            return KktPrintingShared::failedFuture<T>(
                KktPrintingShared::TextException(QStringLiteral("Ошибка записи"), QString()));
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        auto finish = [promise, apply] {
            if constexpr (std::is_void_v<T>) {
                apply();
            } else {
                promise->addResult(apply());
            }
            promise->finish();
        };
        if (hold)
            m_held.append(finish);
        else
            QTimer::singleShot(0, context, finish);
        return promise->future();
    }

    // Finishes the held writes in order.
    void release()
    {
        const QList<std::function<void()>> held = std::exchange(m_held, {});
        for (const auto& finish : held)
            finish();
    }

    qsizetype heldCount() const { return m_held.size(); }

private:
    QList<std::function<void()>> m_held;
};
