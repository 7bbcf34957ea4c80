#pragma once

// The print flows register themselves at static initialisation
// (VL_REGISTER_FLOW); linkAll() refers to the anchor of each, so that a
// program that calls it links them all.
namespace PrintFlowAnchors {

void linkAll();

} // namespace PrintFlowAnchors
