/*
 * Defines the Order destructor and registers the type during static initialization.
 */
#include "entities/order.h"

Order::~Order() = default;

static const int orderMetaType = qRegisterMetaType<Order>();
