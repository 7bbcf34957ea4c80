#include "entities/baseentity.h"

BaseEntity::~BaseEntity() = default;
