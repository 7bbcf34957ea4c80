/*
 * Defines the PaymentType destructor and registers the type during static initialization.
 */
#include "entities/paymenttype.h"

PaymentType::~PaymentType() = default;

static const int paymentTypeMetaType = qRegisterMetaType<PaymentType>();
