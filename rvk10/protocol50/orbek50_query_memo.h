#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "utils/cmdbuf.h"

namespace Rvk10::FiscalPrinter::Orbek {

// The register's answers to pure queries (status, counters, receipt sums, the storage's status
// and documents ...) within one library call of one thread: a query asked again before anything
// could change its answer is answered from here instead of the register.
//
// Only the thread whose outermost call opened the memo reads and fills it; calls nested in that
// call (a task script's calls) share it. Every command that is not a known pure query, from any
// thread, forgets everything kept, and so do a failed exchange, anything the link had to mend
// (a resend, a reconnection, a restarted register) and a pause of the owning thread (a caller
// that waits wants to see a change). The end of the outermost call forgets it all.
class Orbek50QueryMemo {
public:
    enum class Kind {
        Kept,     // a pure query whose answer is kept
        Neutral,  // a pure query whose answer changes by itself (the clock): never kept, forgets nothing
        Other,    // anything else: may change what the register answers
    };

    // What the link and the owning thread did so far: the link's events (frames beyond one per
    // exchange, reconnections, renumbering, a restarted register, recovery pauses) and the
    // thread's pauses. Answers hold only while it stays the same.
    struct Epoch {
        std::uint64_t linkEvents = 0;
        std::uint64_t pauses = 0;
        bool operator==(const Epoch &other) const = default;
    };

    // The kind of a fiscal channel command (its bytes as they go to the register).
    static Kind kindOf(const Utils::CmdBuf &command);

    // A method call of the thread begins or ends; the outermost one opens and closes the memo.
    void callBegins(std::uint64_t thread);
    void callEnds(std::uint64_t thread);

    // The answer kept for the command, when the thread owns the memo and the epoch is the one
    // the answers were kept in; otherwise nothing (and a changed epoch forgets everything).
    std::optional<Utils::CmdBuf> find(std::uint64_t thread, const Utils::CmdBuf &command, const Epoch &epoch);
    // Keeps a pure query's answer, asked by the owning thread in a plain exchange.
    void keep(std::uint64_t thread, const Utils::CmdBuf &command, const Utils::CmdBuf &answer, const Epoch &epoch);
    void forget();

private:
    static std::vector<unsigned char> keyOf(const Utils::CmdBuf &command);
    void forgetLocked();

    mutable std::mutex m_mutex;
    std::uint64_t m_owner = 0;
    int m_depth = 0;
    Epoch m_epoch;
    std::map<std::vector<unsigned char>, Utils::CmdBuf> m_answers;
};

}
