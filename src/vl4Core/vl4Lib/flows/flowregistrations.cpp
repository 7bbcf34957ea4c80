#include "flows/flowregistrations.h"

#include "flows/authflowanchors.h"
#include "flows/orderflowanchors.h"
#include "flows/printflowanchors.h"
#include "flows/serviceflowanchors.h"
#include "flows/waiterflowanchors.h"

// One anchor list per flow folder; each list names its flows.

namespace FlowRegistrations {

void linkAll()
{
    AuthFlowAnchors::linkAll();
    OrderFlowAnchors::linkAll();
    WaiterFlowAnchors::linkAll();
    PrintFlowAnchors::linkAll();
    ServiceFlowAnchors::linkAll();
}

} // namespace FlowRegistrations
