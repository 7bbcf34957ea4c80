#include "entities/syncentityv3.h"

GadgetBaseFields SyncEntityV3::baseFields() const
{
    auto* self = const_cast<SyncEntityV3*>(this);
    GadgetBaseFields base;
    base.uuid = &self->uuid;
    base.createdText = &self->created_at;
    base.updatedText = &self->updated_at;
    return base;
}
