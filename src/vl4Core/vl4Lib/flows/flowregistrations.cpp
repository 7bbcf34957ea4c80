#include "flows/flowregistrations.h"

#include "flows/iflow.h"

// The flow list: one VL_DECLARE_FLOW_ANCHOR line per flow class, grouped by
// folder, and the matching call in linkAll().

namespace FlowRegistrations {

void linkAll()
{
}

} // namespace FlowRegistrations
