/*
 * Calls both service flow anchors, so linking linkAll() also links the objects defining them.
 */
#include "flows/serviceflowanchors.h"

#include "flows/iflow.h"

VL_DECLARE_FLOW_ANCHOR(SecretMenuFlow)
VL_DECLARE_FLOW_ANCHOR(RepeatKktTaskFlow)

namespace ServiceFlowAnchors {

void linkAll()
{
    vlFlowAnchor_SecretMenuFlow();
    vlFlowAnchor_RepeatKktTaskFlow();
}

} // namespace ServiceFlowAnchors
