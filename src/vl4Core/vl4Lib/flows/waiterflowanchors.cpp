/*
 * Names each waiter flow twice, once to declare its anchor function and once to call it in
 * linkAll(). The calls matter for linking, not for what they do at run time: flows are looked up
 * by a text key, so no other reference to their classes is certain to exist.
 */
#include "flows/waiterflowanchors.h"

#include "flows/iflow.h"

// A new waiter flow needs a line here and a matching call in linkAll(); a declaration alone
// creates no reference for the linker.
VL_DECLARE_FLOW_ANCHOR(FreeDiscountItemFlow)
VL_DECLARE_FLOW_ANCHOR(ReadyDiscountItemFlow)
VL_DECLARE_FLOW_ANCHOR(FreeDiscountReceiptFlow)
VL_DECLARE_FLOW_ANCHOR(DiscountReceiptFlow)
VL_DECLARE_FLOW_ANCHOR(UndoDiscountItemFlow)
VL_DECLARE_FLOW_ANCHOR(UndoDiscountReceiptFlow)
VL_DECLARE_FLOW_ANCHOR(BookingTableFlow)
VL_DECLARE_FLOW_ANCHOR(DeleteBookingTableFlow)
VL_DECLARE_FLOW_ANCHOR(OpenOrderBookingFlow)
VL_DECLARE_FLOW_ANCHOR(OpenGeneralShiftFlow)
VL_DECLARE_FLOW_ANCHOR(CloseGeneralShiftFlow)
VL_DECLARE_FLOW_ANCHOR(OpenPersonalShiftFlow)
VL_DECLARE_FLOW_ANCHOR(ClosePersonalShiftFlow)
VL_DECLARE_FLOW_ANCHOR(CreateShiftTransactionFlow)
VL_DECLARE_FLOW_ANCHOR(CreateKegFlow)
VL_DECLARE_FLOW_ANCHOR(AttachKegFlow)
VL_DECLARE_FLOW_ANCHOR(DetachKegFlow)
VL_DECLARE_FLOW_ANCHOR(SpillKegFlow)
VL_DECLARE_FLOW_ANCHOR(EditKegFlow)
VL_DECLARE_FLOW_ANCHOR(DeleteKegFlow)
VL_DECLARE_FLOW_ANCHOR(ChangeFavoriteMenuFlow)
VL_DECLARE_FLOW_ANCHOR(ChangeStoplistMenuFlow)
VL_DECLARE_FLOW_ANCHOR(CreateClientFlow)
VL_DECLARE_FLOW_ANCHOR(ChangeDeliveryOrderStatusFlow)
VL_DECLARE_FLOW_ANCHOR(SaveWarehouseApiFlow)
VL_DECLARE_FLOW_ANCHOR(RemoveWarehouseApiFlow)

namespace WaiterFlowAnchors {

// In a static library the linker takes an object file only if something refers to a symbol in it.
// Without such a reference the file's registrar would be absent too, and its key would lead to
// UnknownFlow.
void linkAll()
{
    vlFlowAnchor_FreeDiscountItemFlow();
    vlFlowAnchor_ReadyDiscountItemFlow();
    vlFlowAnchor_FreeDiscountReceiptFlow();
    vlFlowAnchor_DiscountReceiptFlow();
    vlFlowAnchor_UndoDiscountItemFlow();
    vlFlowAnchor_UndoDiscountReceiptFlow();
    vlFlowAnchor_BookingTableFlow();
    vlFlowAnchor_DeleteBookingTableFlow();
    vlFlowAnchor_OpenOrderBookingFlow();
    vlFlowAnchor_OpenGeneralShiftFlow();
    // For example, this call keeps "close_shift" available.
    vlFlowAnchor_CloseGeneralShiftFlow();
    vlFlowAnchor_OpenPersonalShiftFlow();
    vlFlowAnchor_ClosePersonalShiftFlow();
    vlFlowAnchor_CreateShiftTransactionFlow();
    vlFlowAnchor_CreateKegFlow();
    vlFlowAnchor_AttachKegFlow();
    vlFlowAnchor_DetachKegFlow();
    vlFlowAnchor_SpillKegFlow();
    vlFlowAnchor_EditKegFlow();
    vlFlowAnchor_DeleteKegFlow();
    vlFlowAnchor_ChangeFavoriteMenuFlow();
    vlFlowAnchor_ChangeStoplistMenuFlow();
    vlFlowAnchor_CreateClientFlow();
    vlFlowAnchor_ChangeDeliveryOrderStatusFlow();
    vlFlowAnchor_SaveWarehouseApiFlow();
    vlFlowAnchor_RemoveWarehouseApiFlow();
}

} // namespace WaiterFlowAnchors
