#include "entities/legalentity.h"

LegalEntity::~LegalEntity() = default;

static const int legalEntityMetaType = qRegisterMetaType<LegalEntity>();
