/*
 * Defines the OrderStatus destructor and registers the type during static initialization.
 */
#include "entities/orderstatus.h"

OrderStatus::~OrderStatus() = default;

static const int orderStatusMetaType = qRegisterMetaType<OrderStatus>();
