#pragma once

#include "entities/keg.h"
#include "entities/tap.h"

#include <QFuture>
#include <QString>

// Reads one tap and the keg on it; made by LogicService::tap.
class TapLogic
{
public:
    explicit TapLogic(const QString& id);

    // The tap row, deleted or not; an invalid Tap when none.
    QFuture<Tap> tap();
    // A keg whose tap_id is the tap's (deleted kegs included). A tap without a
    // keg, and a missing tap, give a Keg with an empty uuid.
    QFuture<Keg> keg();

private:
    QString m_id;
};
