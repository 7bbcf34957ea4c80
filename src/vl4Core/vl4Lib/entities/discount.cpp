#include "entities/discount.h"

Discount::~Discount() = default;

static const int discountMetaType = qRegisterMetaType<Discount>();
