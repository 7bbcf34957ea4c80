#pragma once

#include "entities/syncgadget.h"

#include <QObject>

// Base of the synchronised gadget records whose time stamps are texts
// ("yyyy-MM-ddThh:mm:ss.zzz+00:00", UTC), stored and returned unchanged.
class SyncEntityV3 : public SyncGadget
{
    Q_GADGET

public:
    QString created_at;
    QString updated_at;

protected:
    SyncEntityV3() = default;
    SyncEntityV3(const SyncEntityV3&) = default;
    SyncEntityV3& operator=(const SyncEntityV3&) = default;

    GadgetBaseFields baseFields() const override;
};
