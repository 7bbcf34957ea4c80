/*
 * Reads a flow's result list by position: the first value both signals failure and holds its
 * message, the second is the description, and missing values read as empty text.
 */
#include "appcore/flowresult.h"

bool FlowResult::isFailure(const QList<QJSValue>& values)
{
    return !values.isEmpty() && values.first().toBool();
}

QString FlowResult::message(const QList<QJSValue>& values)
{
    return values.isEmpty() ? QString() : values.at(0).toString();
}

QString FlowResult::description(const QList<QJSValue>& values)
{
    return values.size() < 2 ? QString() : values.at(1).toString();
}

void FlowResult::registerMetaTypes()
{
    qRegisterMetaType<FlowResult>();
    qRegisterMetaType<QFuture<FlowResult>>();
    qRegisterMetaType<FlowResultPromise>();
}
