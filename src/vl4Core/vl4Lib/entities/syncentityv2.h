#pragma once

#include "entities/syncgadget.h"

#include <QObject>

// Base of the synchronised gadget records whose time stamps are Unix seconds.
class SyncEntityV2 : public SyncGadget
{
    Q_GADGET

public:
    qint64 created_at = 0;
    qint64 updated_at = 0;

protected:
    SyncEntityV2() = default;
    SyncEntityV2(const SyncEntityV2&) = default;
    SyncEntityV2& operator=(const SyncEntityV2&) = default;

    GadgetBaseFields baseFields() const override;
};
