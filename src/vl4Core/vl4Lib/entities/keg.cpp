#include "entities/keg.h"

Keg::~Keg() = default;

static const int kegMetaType = qRegisterMetaType<Keg>();
static const int kegListMetaType = qRegisterMetaType<QList<Keg>>();
