#pragma once

#include <QJSEngine>
#include <QJSValue>
#include <QStringList>

// A screen's callback for service slots: a script function that records the
// arguments of every call, read back as texts ("false" for the boolean).
class JsCallback
{
public:
    JsCallback()
    {
        engine.globalObject().setProperty(QStringLiteral("calls"), engine.newArray());
        function = engine.evaluate(QStringLiteral("(function() { calls.push(Array.prototype.slice.call(arguments)); })"));
    }

    int callCount()
    {
        return engine.globalObject().property(QStringLiteral("calls")).property(QStringLiteral("length")).toInt();
    }
    QStringList arguments(int call)
    {
        QStringList result;
        const QJSValue args = engine.globalObject().property(QStringLiteral("calls")).property(quint32(call));
        const int length = args.property(QStringLiteral("length")).toInt();
        for (int i = 0; i < length; ++i)
            result << args.property(quint32(i)).toString();
        return result;
    }
    QStringList last() { return callCount() > 0 ? arguments(callCount() - 1) : QStringList{QStringLiteral("<no call>")}; }

    QJSEngine engine;
    QJSValue function;
};
