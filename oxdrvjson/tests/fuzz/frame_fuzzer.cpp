// The register's answers through both framings: one input is a choice byte (bit 0: framing 2,
// the bits above: which command) and then what the register sends, in pieces: a length byte
// and that many bytes, each piece sent after the next write of the host (its answer to the
// connection first). The framing reads its frames from those bytes and the command's answer is
// parsed into its fields, as a command of the driver reads it; a read with nothing sent fails
// the link at once, so that nothing waits.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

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
    long long doWrite(const char *, std::size_t size) override
    {
        // The register's next piece comes once the host has written.
        if (m_at < m_size) {
            const std::size_t length = std::min<std::size_t>(m_data[m_at], m_size - m_at - 1);
            m_sent.insert(m_sent.end(), m_data + m_at + 1, m_data + m_at + 1 + length);
            m_at += 1 + length;
        }
        return static_cast<long long>(size);
    }
    long long doRead(char *data, std::size_t size) override
    {
        if (m_sent.empty())
            return -1;
        const std::size_t n = std::min(size, m_sent.size());
        std::memcpy(data, m_sent.data(), n);
        m_sent.erase(m_sent.begin(), m_sent.begin() + static_cast<std::ptrdiff_t>(n));
        return static_cast<long long>(n);
    }
    bool doClear() override
    {
        m_sent.clear();
        return true;
    }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
    std::vector<std::uint8_t> m_sent;
};

template <class Protocol> void exchange(std::uint8_t choice, const std::uint8_t *data, std::size_t size)
{
    Protocol protocol(std::make_unique<InputLink>(data, size));
    protocol.setTimeout(5);
    // The synchronisation comes first (ENQ and NAK, or the empty frame of framing 2), as
    // when the driver connects.
    if (!protocol.connect())
        return;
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

// The library's frame log goes nowhere: a run writes no file beside it.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setenv("OXDRV_LOG_PATH", "/dev/null", 0);
    return 0;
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
