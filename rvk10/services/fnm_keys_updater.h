#pragma once

#include <memory>
#include <string>
#include <tuple>

#include "utils/cmdbuf.h"
#include "utils/routine.h"

namespace Rvk10::Ports {
class TcpPort;
}
namespace Rvk10::Utils::Threading {
class Thread;
}

namespace Rvk10::FiscalPrinter::Ofd {

// The waits of a keys exchange; tests shorten them.
struct FnmKeysTimeouts {
    int connectMs = 15000;
    int headerMs = 15000;
    int bodyMs = 30000;
};

// One exchange with the keys update service of the fiscal storage, on a thread of its own
// ("FNMKEYS"): the storage's request block goes out framed, the service's answer body comes
// back. The updater does not interpret the blocks; errors end up in the result, none leaves
// the thread.
class FnmKeysUpdater : public Utils::Threading::Routine {
public:
    struct Result {
        int code = 0;
        std::wstring description;
        Utils::CmdBuf answer;
    };
    using Timeouts = FnmKeysTimeouts;

    // Starts the exchange at once; the caller joins and deletes the updater.
    static FnmKeysUpdater *start(const std::wstring &host, std::uint16_t port, const std::wstring &fnNumber,
                                 const Utils::CmdBuf &body, const Timeouts &timeouts = Timeouts());
    static Utils::CmdBuf formPacket(const std::wstring &fnNumber, const Utils::CmdBuf &body);

    FnmKeysUpdater(const std::wstring &host, std::uint16_t port, const std::wstring &fnNumber,
                   const Utils::CmdBuf &body, const Timeouts &timeouts = Timeouts());
    ~FnmKeysUpdater() override;

    // Waits for the exchange to end; its code, description and answer.
    Result join();

    void thread_routine() override;

private:
    std::unique_ptr<Utils::Threading::Thread> m_thread;
    Result m_result;
    std::unique_ptr<Ports::TcpPort> m_port;
    Utils::CmdBuf m_packet;
    Timeouts m_timeouts;
};

}
