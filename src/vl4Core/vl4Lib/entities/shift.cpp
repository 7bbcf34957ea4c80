#include "entities/shift.h"

Shift::~Shift() = default;

static const int shiftMetaType = qRegisterMetaType<Shift>();
static const int shiftListMetaType = qRegisterMetaType<QList<Shift>>();
