#pragma once

// The sign-in and session flows ("auth_domain", "auth_pin_code", "auth_qr",
// "init_user_flow", "logout_user", "remove_db") register themselves at static
// initialisation (VL_REGISTER_FLOW). A static library contributes only the
// object files something refers to: linkAll() refers to the anchor of every
// one of these flows, so that a program that calls it links them all.
namespace AuthFlowAnchors {

void linkAll();

} // namespace AuthFlowAnchors
