#include "entities/discountstep.h"

DiscountStep::~DiscountStep() = default;

static const int discountStepMetaType = qRegisterMetaType<DiscountStep>();
