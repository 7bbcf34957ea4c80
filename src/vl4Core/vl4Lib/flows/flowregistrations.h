#pragma once

// Every flow class registers itself under its key at static initialisation
// (VL_REGISTER_FLOW in its source file). A static library only contributes the
// object files something refers to, so this one place refers to the anchor of
// every flow: a flow that is not listed in flowregistrations.cpp is not linked
// into the program and its key stays unknown.
namespace FlowRegistrations {

// Makes sure every listed flow is linked in; does nothing at run time.
void linkAll();

} // namespace FlowRegistrations
