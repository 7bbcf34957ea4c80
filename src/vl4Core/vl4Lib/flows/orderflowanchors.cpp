/*
 * Keeps the order and receipt-item flows in the linked program by calling one anchor function for
 * each of them. The flows are looked up by their registered names, so nothing else need refer to
 * their object files.
 */
#include "flows/orderflowanchors.h"

#include "flows/iflow.h"

VL_DECLARE_FLOW_ANCHOR(ChangeParametersOrderFlow)
VL_DECLARE_FLOW_ANCHOR(ClearOrderFlow)
VL_DECLARE_FLOW_ANCHOR(CreateOrderFlow)
VL_DECLARE_FLOW_ANCHOR(HardRemoveOrderFlow)
VL_DECLARE_FLOW_ANCHOR(OrderStatusFlow)
VL_DECLARE_FLOW_ANCHOR(RemoveOrderFlow)
VL_DECLARE_FLOW_ANCHOR(ResetSelectedOrderFlow)
VL_DECLARE_FLOW_ANCHOR(SelectOrderFlow)
VL_DECLARE_FLOW_ANCHOR(CreateReceiptItemFlow)
VL_DECLARE_FLOW_ANCHOR(DownReceiptItemQtyFlow)
VL_DECLARE_FLOW_ANCHOR(FreePriceItemFlow)
VL_DECLARE_FLOW_ANCHOR(ReceiptItemBulkQtyFlow)
VL_DECLARE_FLOW_ANCHOR(ReceiptItemCommentFlow)
VL_DECLARE_FLOW_ANCHOR(ReceiptItemInWorkFlow)
VL_DECLARE_FLOW_ANCHOR(ReceiptItemRecipeFlow)
VL_DECLARE_FLOW_ANCHOR(ReceiptItemStatusFlow)
VL_DECLARE_FLOW_ANCHOR(UpReceiptItemQtyFlow)

namespace OrderFlowAnchors {

void linkAll()
{
    // A flow needs both a declaration above and a call here. The declaration alone makes no
    // reference the linker must resolve, so the flow's object file could be left out and its
    // registration would not run.
    vlFlowAnchor_ChangeParametersOrderFlow();
    vlFlowAnchor_ClearOrderFlow();
    vlFlowAnchor_CreateOrderFlow();
    vlFlowAnchor_HardRemoveOrderFlow();
    vlFlowAnchor_OrderStatusFlow();
    vlFlowAnchor_RemoveOrderFlow();
    vlFlowAnchor_ResetSelectedOrderFlow();
    vlFlowAnchor_SelectOrderFlow();
    vlFlowAnchor_CreateReceiptItemFlow();
    vlFlowAnchor_DownReceiptItemQtyFlow();
    vlFlowAnchor_FreePriceItemFlow();
    vlFlowAnchor_ReceiptItemBulkQtyFlow();
    vlFlowAnchor_ReceiptItemCommentFlow();
    vlFlowAnchor_ReceiptItemInWorkFlow();
    vlFlowAnchor_ReceiptItemRecipeFlow();
    vlFlowAnchor_ReceiptItemStatusFlow();
    vlFlowAnchor_UpReceiptItemQtyFlow();
}

} // namespace OrderFlowAnchors
