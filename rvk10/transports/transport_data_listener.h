#pragma once

#include <cstdint>
#include <vector>

namespace Rvk10::FiscalPrinter::Orbek {

// What carries data that a channel user (the tunnel, the device log reader) sends to the
// device on its channel.
class OnTransportDataListener {
public:
    virtual ~OnTransportDataListener() = default;
    virtual void onTransportDataReady(int channel, const std::vector<std::uint8_t> &data) = 0;
};

}
