#include "entities/kkttask.h"

KktTask::~KktTask() = default;

static const int kktTaskMetaType = qRegisterMetaType<KktTask>();
