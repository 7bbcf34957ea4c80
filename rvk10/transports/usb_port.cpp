#include "transports/usb_port.h"

namespace Rvk10::Ports {

const char *const UsbPort::TAG = "USB";

}
