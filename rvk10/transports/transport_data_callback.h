#pragma once

#include <cstdint>
#include <vector>

namespace Rvk10::FiscalPrinter::Orbek {

// The receiver of the frames of one device channel that no exchange waits for (the network
// tunnel, the device log, printer events).
class ITransportDataCallback {
public:
    virtual ~ITransportDataCallback() = default;
    // A frame of the callback's channel arrived (payload without header and checksum).
    virtual void onDataReceived(const std::vector<std::uint8_t> &payload) = 0;
    // The exchange with the device was re-established: drop any state that depends on it.
    virtual void onTransportReinit() = 0;
};

}
