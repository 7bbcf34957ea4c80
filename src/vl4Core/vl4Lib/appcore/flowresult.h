#pragma once

#include <QFuture>
#include <QJSValue>
#include <QList>
#include <QMetaType>
#include <QPromise>
#include <QSharedPointer>
#include <QString>

// The result list of one flow run. A list whose first value is true in the
// JavaScript sense (non-empty text, a number other than 0 and NaN, true, an
// object) reports a failure: the first value is the message, the second (when
// present) the description. Any other list is a success.
class FlowResult
{
public:
    FlowResult() = default;
    explicit FlowResult(QList<QJSValue>&& values) : m_values(std::move(values)) {}
    explicit FlowResult(const QList<QJSValue>& values) : m_values(values) {}

    const QList<QJSValue>& values() const { return m_values; }

    static bool isFailure(const QList<QJSValue>& values);
    // The failure's message: the first value as text (empty for an empty list).
    static QString message(const QList<QJSValue>& values);
    // The failure's description: the second value as text, or empty.
    static QString description(const QList<QJSValue>& values);

    // Registers FlowResult, its future and its shared promise with the
    // meta-type system (safe to call more than once).
    static void registerMetaTypes();

private:
    QList<QJSValue> m_values;
};

using FlowResultPromise = QSharedPointer<QPromise<FlowResult>>;

Q_DECLARE_METATYPE(FlowResult)
Q_DECLARE_METATYPE(QFuture<FlowResult>)
Q_DECLARE_METATYPE(FlowResultPromise)
