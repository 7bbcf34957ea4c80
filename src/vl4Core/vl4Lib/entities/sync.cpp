#include "entities/sync.h"

Sync::~Sync() = default;

static const int syncMetaType = qRegisterMetaType<Sync>();
static const int syncListMetaType = qRegisterMetaType<QList<Sync>>();
