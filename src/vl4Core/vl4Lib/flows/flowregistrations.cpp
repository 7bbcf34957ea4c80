#include "flows/flowregistrations.h"

#include "flows/authflowanchors.h"
#include "flows/orderflowanchors.h"
#include "flows/printflowanchors.h"

// One anchor list per flow folder; each list names its flows.

namespace FlowRegistrations {

void linkAll()
{
    AuthFlowAnchors::linkAll();
    OrderFlowAnchors::linkAll();
    PrintFlowAnchors::linkAll();
}

} // namespace FlowRegistrations
