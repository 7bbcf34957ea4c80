#include "protocol50/orbek50_query_memo.h"

#include <algorithm>
#include <iterator>

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

constexpr auto MEMO_KEPT = Orbek50QueryMemo::Kind::Kept;
constexpr auto MEMO_NEUTRAL = Orbek50QueryMemo::Kind::Neutral;

struct MemoQuery {
    unsigned char group;
    unsigned char command;
    Orbek50QueryMemo::Kind kind;
};

// The fiscal channel's commands that only read. Exchange states and the clock change by
// themselves (the register sends to the data operator on its own, time passes): they are
// never kept, but they change nothing either.
constexpr MemoQuery MEMO_QUERIES[] = {
    {'0', '1', MEMO_KEPT},     // status
    {'0', '2', MEMO_KEPT},     // printer status
    {'0', '5', MEMO_NEUTRAL},  // exchange state with the data operator
    {'0', '6', MEMO_NEUTRAL},  // marking notices waiting
    {'0', '7', MEMO_NEUTRAL},  // exchange state with the marking service
    {'0', '8', MEMO_NEUTRAL},  // key updates
    {'1', '1', MEMO_KEPT},     // shift, document and receipt counters
    {'1', '2', MEMO_KEPT},     // the last fiscal document's date and sign
    {'1', '3', MEMO_KEPT},     // the open receipt's sums
    {'1', '4', MEMO_KEPT},     // shift counters by group
    {'1', '5', MEMO_KEPT},     // shift taxes
    {'1', '6', MEMO_KEPT},     // the open receipt's taxes
    {'1', '7', MEMO_KEPT},     // the shift's opening time
    {'2', '1', MEMO_KEPT},     // serial number and model name
    {'2', '2', MEMO_KEPT},     // firmware versions
    {'A', '1', MEMO_NEUTRAL},  // clock
    {'P', '1', MEMO_KEPT},     // line width
    {'P', '2', MEMO_KEPT},     // character width of a font
    {'P', '3', MEMO_KEPT},     // default font
    {'q', '1', MEMO_KEPT},     // cash drawer sensor
    // The fiscal storage's queries ('4' and the storage's command).
    {'4', 0x20, MEMO_NEUTRAL},  // exchange status
    {'4', 0x30, MEMO_KEPT},     // storage status
    {'4', 0x31, MEMO_KEPT},     // storage serial number
    {'4', 0x33, MEMO_KEPT},     // storage version
    {'4', 0x39, MEMO_NEUTRAL},  // documents not sent
    {'4', 0x40, MEMO_KEPT},     // document by number
    {'4', 0x50, MEMO_KEPT},     // document by number, extended form
};

}

Orbek50QueryMemo::Kind Orbek50QueryMemo::kindOf(const Utils::CmdBuf &command)
{
    if (command.size() < 2)
        return Kind::Other;
    const auto found = std::find_if(std::begin(MEMO_QUERIES), std::end(MEMO_QUERIES), [&](const MemoQuery &query) {
        return query.group == command[0] && query.command == command[1];
    });
    return found == std::end(MEMO_QUERIES) ? Kind::Other : found->kind;
}

std::vector<unsigned char> Orbek50QueryMemo::keyOf(const Utils::CmdBuf &command)
{
    // The storage status asked with no data and with empty data is one request.
    static const std::vector<unsigned char> emptyStatusData{'4', 0x30, ';'};
    std::vector<unsigned char> key = command.buffer();
    if (key == emptyStatusData)
        key.pop_back();
    return key;
}

void Orbek50QueryMemo::callBegins(std::uint64_t thread)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_depth == 0) {
        forgetLocked();
        m_owner = thread;
    }
    if (m_owner == thread)
        ++m_depth;
}

void Orbek50QueryMemo::callEnds(std::uint64_t thread)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_depth == 0 || m_owner != thread)
        return;
    if (--m_depth == 0) {
        forgetLocked();
        m_owner = 0;
    }
}

std::optional<Utils::CmdBuf> Orbek50QueryMemo::find(std::uint64_t thread, const Utils::CmdBuf &command,
                                                    const Epoch &epoch)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_depth == 0 || m_owner != thread)
        return std::nullopt;
    if (!(m_epoch == epoch)) {
        forgetLocked();
        m_epoch = epoch;
        return std::nullopt;
    }
    const auto found = m_answers.find(keyOf(command));
    if (found == m_answers.end())
        return std::nullopt;
    return found->second;
}

void Orbek50QueryMemo::keep(std::uint64_t thread, const Utils::CmdBuf &command, const Utils::CmdBuf &answer,
                            const Epoch &epoch)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_depth == 0 || m_owner != thread)
        return;
    if (!(m_epoch == epoch)) {
        forgetLocked();
        m_epoch = epoch;
    }
    m_answers[keyOf(command)] = answer;
}

void Orbek50QueryMemo::forget()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    forgetLocked();
}

void Orbek50QueryMemo::forgetLocked()
{
    m_answers.clear();
}

}
