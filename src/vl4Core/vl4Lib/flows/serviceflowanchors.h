#pragma once

// The service flows ("secret_menu", "repeat_kkt_task") register themselves at
// static initialisation (VL_REGISTER_FLOW); linkAll() refers to the anchor of
// each, so that a program that calls it links them.
namespace ServiceFlowAnchors {

void linkAll();

} // namespace ServiceFlowAnchors
