#pragma once

#include "entities/keg.h"

#include <QFuture>
#include <QString>

// Reads one keg; made by LogicService::keg.
class KegLogic
{
public:
    explicit KegLogic(const QString& uuid);

    // The keg with the reader's uuid, deleted or not; an invalid Keg when none.
    QFuture<Keg> keg();

private:
    QString m_uuid;
};
