#include "entities/syncentityv2.h"

GadgetBaseFields SyncEntityV2::baseFields() const
{
    auto* self = const_cast<SyncEntityV2*>(this);
    GadgetBaseFields base;
    base.uuid = &self->uuid;
    base.createdAt = &self->created_at;
    base.updatedAt = &self->updated_at;
    return base;
}
