// The register's answers through both framings: one input is a choice byte (bit 0: framing 2,
// the bits above: which command) and then everything the register sends. The framing reads its
// frames from those bytes and the command's answer is parsed into its fields, as a command of
// the driver reads it; the link fails once the bytes are spent, so that nothing waits.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>

#include "io/IoLayer.h"
#include "log/Log.h"
#include "printerprotocol/FsCommands.h"
#include "printerprotocol/ProtocolV1.h"
#include "printerprotocol/ProtocolV2.h"
#include "printerprotocol/StatusCommands.h"

namespace {

class InputLink : public oxtools::IoLayer {
public:
    InputLink(const std::uint8_t *data, std::size_t size)
        : IoLayer(oxtools::getLog("FuzzLink"), false, false), m_data(data), m_size(size)
    {
    }
    ~InputLink() override { close(); }
    bool is_reliable() const override { return false; }

protected:
    bool doOpen() override { return true; }
    void doClose() override {}
    long long doWrite(const char *, std::size_t size) override { return static_cast<long long>(size); }
    long long doRead(char *data, std::size_t size) override
    {
        if (m_at >= m_size)
            return -1;
        const std::size_t n = std::min(size, m_size - m_at);
        std::memcpy(data, m_data + m_at, n);
        m_at += n;
        return static_cast<long long>(n);
    }
    bool doClear() override { return true; }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

template <class Protocol> void exchange(std::uint8_t choice, const std::uint8_t *data, std::size_t size)
{
    Protocol protocol(std::make_unique<InputLink>(data, size));
    protocol.setTimeout(50);
    constexpr std::uint32_t password = 30;
    switch ((choice >> 1) % 6) {
    case 0: protocol.execute(oxdrv::GetDeviceModelCommand()); break;
    case 1: protocol.execute(oxdrv::ReadShortStatusCommand(password)); break;
    case 2: protocol.execute(oxdrv::ReadLongStatusCommand(password)); break;
    case 3: protocol.execute(oxdrv::GetFsStatusCommand(password)); break;
    case 4: protocol.execute(oxdrv::FsFiscalResultsCommand(password)); break;
    default: protocol.execute(oxdrv::FsGetRegTagCommand(password, 0, 1018)); break;
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    try {
        if (data[0] & 1)
            exchange<oxdrv::ProtocolV2>(data[0], data + 1, size - 1);
        else
            exchange<oxdrv::ProtocolV1>(data[0], data + 1, size - 1);
    } catch (const std::exception &) {
        // A refused answer: what the driver's caller gets as an error.
    }
    return 0;
}
