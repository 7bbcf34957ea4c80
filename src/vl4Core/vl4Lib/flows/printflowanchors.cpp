/*
 * Calls the anchor function of each print flow so that the linker takes in its object file; a flow
 * needs both its declaration and its call here.
 */
#include "flows/printflowanchors.h"

#include "flows/iflow.h"

VL_DECLARE_FLOW_ANCHOR(PrintPrecheckFlow)
VL_DECLARE_FLOW_ANCHOR(PrintWarehouseReportFlow)
VL_DECLARE_FLOW_ANCHOR(PrintXReportFlow)
VL_DECLARE_FLOW_ANCHOR(PrintXReportKktFlow)

namespace PrintFlowAnchors {

void linkAll()
{
    vlFlowAnchor_PrintPrecheckFlow();
    vlFlowAnchor_PrintWarehouseReportFlow();
    vlFlowAnchor_PrintXReportFlow();
    vlFlowAnchor_PrintXReportKktFlow();
}

} // namespace PrintFlowAnchors
