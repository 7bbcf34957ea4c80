#include "flows/authflowanchors.h"

#include "flows/iflow.h"

VL_DECLARE_FLOW_ANCHOR(AuthDomainFlow)
VL_DECLARE_FLOW_ANCHOR(AuthPinCodeFlow)
VL_DECLARE_FLOW_ANCHOR(AuthQRFlow)
VL_DECLARE_FLOW_ANCHOR(InitUserFlow)
VL_DECLARE_FLOW_ANCHOR(LogoutUserFlow)
VL_DECLARE_FLOW_ANCHOR(RemoveDbFlow)

namespace AuthFlowAnchors {

void linkAll()
{
    vlFlowAnchor_AuthDomainFlow();
    vlFlowAnchor_AuthPinCodeFlow();
    vlFlowAnchor_AuthQRFlow();
    vlFlowAnchor_InitUserFlow();
    vlFlowAnchor_LogoutUserFlow();
    vlFlowAnchor_RemoveDbFlow();
}

} // namespace AuthFlowAnchors
