/*
 * Handles marking codes in three steps: check a code, accept or decline the check, and bind a code
 * to the last item of the open receipt. The results come from m_markAnswer and m_assignAnswer, not
 * from judging the code, while m_events records what the client did. m_checkedCode and
 * m_checkPending link the steps.
 */
#include "Register.h"

#include "TextCodec.h"

namespace emu {

namespace {
// The marking service's parts of an answer: count, error, status and TLV, each
// present as far as the count and the error allow.
void putServerParts(Answer& a, uint8_t count, uint8_t error, uint8_t status, const Bytes& tlv)
{
    a.u8(count);
    if (count >= 1)
        a.u8(error);
    // The mask ignores bit 5, so the status follows an error of 0 or 0x20. With count 3 and error
    // 0x20 the answer has count, error and status but no TLV, which needs an error of exactly 0.
    if (count >= 2 && (error & 0xDF) == 0)
        a.u8(status);
    if (count >= 3 && error == 0)
        a.bytes(tlv);
}
} // namespace

void Register::cmdCheckMarkingCode(Request& rq, Answer& a)
{
    uint8_t status = rq.u8();
    uint8_t mode = rq.u8();
    uint8_t codeLength = rq.u8();
    uint8_t tlvLength = rq.u8();
    Bytes code = rq.bytes(codeLength);
    Bytes tlv = rq.bytes(tlvLength);
    rq.end();
    // The TLV part may be missing, but if sent it must parse. The status is 1 to 4, or 255.
    if (codeLength == 0 || (status < 1 || (status > 4 && status != 255)) || (!tlv.empty() && !validTlv(tlv)))
        throw CommandError{err::BadParams};
    (void)mode;
    m_checkedCode.assign(code.begin(), code.end());
    // A new check replaces an unanswered one, as only one code is held.
    m_checkPending = true;
    m_events.push_back("checked " + TextCodec::cp1251ToUtf8(m_checkedCode) + " status " + std::to_string(status)
                        + (tlv.empty() ? "" : " tlv " + toHex(tlv, false)));
    const MarkCheckAnswer& m = m_markAnswer;
    a.u8(m.localResult).u8(m.localError).u8(m.markingType);
    putServerParts(a, m.serverInfoCount, m.serverError, m.serverStatus, m.serverTlv);
}

void Register::cmdAcceptMarkingCode(Request& rq, Answer& a)
{
    uint8_t accept = rq.u8();
    rq.end();
    if (accept > 1)
        throw CommandError{err::BadParams};
    if (!m_checkPending)
        throw CommandError{err::FsState};
    // Accepting and declining both use up the check, so a second answer gets FsState.
    // m_checkedCode stays for the comparison made when a code is bound.
    m_checkPending = false;
    m_events.push_back(std::string(accept ? "accepted " : "declined ") + TextCodec::cp1251ToUtf8(m_checkedCode));
    a.u8(accept);
}

void Register::cmdAssignMarkingCode(Request& rq, Answer& a)
{
    uint8_t length = rq.u8();
    Bytes rest = rq.rest();
    // The code runs for its length; four bytes FF 00 00 00 may follow it.
    bool mcoSu = false;
    // For a length of 31 the rest is 31 bytes, or 35 with the suffix. The size is compared first,
    // so getLe reads only bytes that exist.
    if (rest.size() == static_cast<size_t>(length) + 4 && getLe(rest.data() + length, 4) == 255)
        mcoSu = true;
    else if (rest.size() != length)
        throw CommandError{err::BadParams};
    if (length == 0)
        throw CommandError{err::BadParams};
    if (!receiptOpen() || m_items.empty())
        throw CommandError{err::FsState};
    std::string code(rest.begin(), rest.begin() + length);
    m_items.back().marks.push_back(TextCodec::cp1251ToUtf8(code));
    // A code other than the last one checked is still bound; only the event says so.
    m_events.push_back("bound " + TextCodec::cp1251ToUtf8(code) + (mcoSu ? " mco-su" : "")
                        + (code == m_checkedCode ? "" : " unchecked"));
    const AssignAnswer& m = m_assignAnswer;
    // The high byte goes first here.
    a.u8(m.markingType >> 8).u8(m.markingType & 0xFF).u8(m.markingTypeEx);
    if (m.extended) {
        a.u8(m.check1).u8(m.check2).u8(m.check3);
        putServerParts(a, m.serverInfoCount, m.serverError, m.serverStatus, m.serverTlv);
    }
}

} // namespace emu
