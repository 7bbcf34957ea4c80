#include "entities/hall.h"

Hall::~Hall() = default;

static const int hallMetaType = qRegisterMetaType<Hall>();
