#pragma once

#include "entities/client.h"

#include <QFuture>
#include <QList>
#include <QString>

// Reads clients; made by LogicService::client for one client uuid.
class ClientLogic
{
public:
    explicit ClientLogic(const QString& uuid);

    // The client row with the reader's uuid, deleted or not; an invalid
    // Client when there is none.
    QFuture<Client> client();
    // Every client that is not deleted (the reader's uuid is not used).
    QFuture<QList<Client>> clients();

private:
    QString m_uuid;
};
