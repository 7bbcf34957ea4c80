#pragma once

// The order and receipt-item flows register themselves at static
// initialisation (VL_REGISTER_FLOW). A static library contributes only the
// object files something refers to: linkAll() refers to the anchor of every
// one of these flows, so that a program that calls it links them all.
namespace OrderFlowAnchors {

void linkAll();

} // namespace OrderFlowAnchors
