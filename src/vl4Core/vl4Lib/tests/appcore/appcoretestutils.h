#pragma once

#include "eventwait.h"

#include <QList>
#include <QObject>

#include <tuple>
#include <type_traits>

using testwait::waitUntil;

// Records every emission of one signal with its arguments (direct connection,
// so emissions from other threads are recorded in their thread).
template <class... Args>
class SignalLog
{
public:
    using Call = std::tuple<std::decay_t<Args>...>;

    template <class Sender, class Base>
    SignalLog(Sender* sender, void (Base::*signal)(Args...))
    {
        QObject::connect(
            sender, signal, &m_context, [this](Args... args) { m_calls.append(Call(args...)); }, Qt::DirectConnection);
    }

    int count() const { return int(m_calls.size()); }
    const QList<Call>& calls() const { return m_calls; }
    const Call& at(int i) const { return m_calls.at(i); }
    void clear() { m_calls.clear(); }

private:
    QObject m_context;
    QList<Call> m_calls;
};
