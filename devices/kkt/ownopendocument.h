#pragma once

#include <atomic>

namespace Kkt {

// Whether a document this terminal opened may still be open on the register
// (a receipt begun and neither closed nor cancelled). An open document makes
// the register refuse every later one; cancelling it makes no fiscal
// document, but on a register shared with other terminals an open document
// may be another's, which must never be cancelled. So a driver cancels an
// open document only while it may be this terminal's, for one of two
// reasons:
// - since start: the device is new, and a run before it may have been killed
//   in the middle of a document. It ends once this run has settled the
//   register (asked it, or begun a document of its own, as the driver
//   decides);
// - left open: a document task of this run ended where the document may have
//   stayed open (its cancellation did not reach the register, its outcome is
//   unknown). It ends once an open document has been cancelled or the
//   register was found without one.
// Set and read from any thread.
class OwnOpenDocument
{
public:
    bool mayBeOpen() const { return m_reasons.load() != 0; }
    bool sinceStart() const { return (m_reasons.load() & SinceStart) != 0; }
    bool leftOpen() const { return (m_reasons.load() & LeftOpen) != 0; }

    // This run has settled the register: what a run before left open is no
    // longer taken for this terminal's.
    void settleStart() { m_reasons.fetch_and(~SinceStart); }
    void setLeftOpen(bool open) { open ? m_reasons.fetch_or(LeftOpen) : m_reasons.fetch_and(~LeftOpen); }
    // Nothing of this terminal's is open on the register (an open document
    // was cancelled, or none was found).
    void settle() { m_reasons.store(0); }

private:
    static constexpr unsigned SinceStart = 1;
    static constexpr unsigned LeftOpen = 2;
    std::atomic<unsigned> m_reasons{SinceStart};
};

} // namespace Kkt
