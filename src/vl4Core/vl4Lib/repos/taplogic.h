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
    // The keg that occupies the tap: one not deleted whose tap_id is the
    // tap's, other than the keg `exceptUuid`; a Keg with an empty uuid when
    // the tap is free.
    QFuture<Keg> occupyingKeg(const QString& exceptUuid = QString());

private:
    QString m_id;
};
