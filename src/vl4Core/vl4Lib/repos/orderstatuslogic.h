#pragma once

#include <QFuture>
#include <QString>

// Reads the order statuses; made by LogicService::orderStatus (callers pass
// an empty text: no method reads it).
class OrderStatusLogic
{
public:
    explicit OrderStatusLogic(const QString& key);

    // The name of the active status with the lowest id: the status of a new
    // order. Empty when no status is active.
    QFuture<QString> firstActive();

private:
    QString m_key;
};
