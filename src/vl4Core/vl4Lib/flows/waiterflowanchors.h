#pragma once

// The flows that waiter devices ask the master for (discounts, bookings,
// shifts, shift cash, kegs, menu marks, clients, delivery status, warehouse
// documents) register themselves at static initialisation
// (VL_REGISTER_FLOW). linkAll() refers to the anchor of every one of them, so
// that a program that calls it links them all.
namespace WaiterFlowAnchors {

void linkAll();

} // namespace WaiterFlowAnchors
