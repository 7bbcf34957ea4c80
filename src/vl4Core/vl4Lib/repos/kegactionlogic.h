#pragma once

#include "entities/kegaction.h"

#include <QFuture>
#include <QString>

// Reads one keg action; made by LogicService::kegAction.
class KegActionLogic
{
public:
    explicit KegActionLogic(const QString& uuid);

    // The keg action with the reader's uuid; an invalid KegAction when none.
    QFuture<KegAction> kegAction();

private:
    QString m_uuid;
};
