#include "transports/bluetooth_port.h"

namespace Rvk10::Ports {

const char *const BluetoothPort::TAG = "Bluetooth";

BluetoothPort *BluetoothPort::create()
{
    return nullptr;
}

}
