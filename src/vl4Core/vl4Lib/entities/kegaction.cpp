#include "entities/kegaction.h"

KegAction::~KegAction() = default;

static const int kegActionMetaType = qRegisterMetaType<KegAction>();
static const int kegActionListMetaType = qRegisterMetaType<QList<KegAction>>();
