#include "entities/tablebooking.h"

TableBooking::~TableBooking() = default;

static const int tableBookingMetaType = qRegisterMetaType<TableBooking>();
