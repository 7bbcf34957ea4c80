/*
 * Answers the fiscal storage commands: its status and registration data, the tags sent for a
 * document, and the exchange of messages with the operator. Tags gather in m_receiptTlvs while a
 * receipt is open and in m_sessionTlvs otherwise, and tags of one item go to that item or wait for
 * the next. The exchange runs in order: ask for the message size, read it in blocks, start a
 * write, then send the answer in blocks. Only a complete, well-formed answer takes the delivered
 * documents off m_pending.
 */
#include "Register.h"

#include "TextCodec.h"

#include <algorithm>

namespace emu {

namespace {
// Table that holds the registration data; its row 1 is read throughout this code.
constexpr uint8_t kFsTable = 18;
// Bytes ahead of the body in an operator's message.
constexpr size_t kOfdHeader = 30;

} // namespace

void Register::cmdFsStatus(Request& rq, Answer& a)
{
    rq.end();
    uint8_t document = 0;
    // The order decides when more than one flag is set: an open receipt wins over a begun opening,
    // and that over a begun closing. With none of them the document byte stays 0.
    if (receiptOpen())
        document = 0x04;
    else if (m_openingBegun)
        document = 0x02;
    else if (m_closingBegun)
        document = 0x08;
    // Looks at the same tag list that the tag commands are filling now; for a receipt, an item
    // alone also counts as data.
    const bool hasData = receiptOpen() ? !m_items.empty() || !m_receiptTlvs.empty() : !m_sessionTlvs.empty();
    a.u8(3).u8(document).u8(hasData ? 1 : 0).u8(shiftOpen() ? 1 : 0).u8(m_warningFlags);
    putFsDateTime(a, m_lastDocumentTime);
    a.field(m_tables.text(kFsTable, 1, 4), 16);
    a.u32(m_fdNumber);
}

void Register::cmdFsValidity(Request& rq, Answer& a)
{
    rq.end();
    std::tm tm{};
    // The expiry is derived, not stored: 400 days of 86400 seconds, or 34560000 seconds after the
    // registration.
    time_t expiry = m_registrationTime + 86400LL * 400;
    localtime_r(&expiry, &tm);
    // tm_year counts from 1900 and tm_mon from 0, so a date in March 2025 gives 125 - 100 = 25 and
    // 2 + 1 = 3.
    a.u8(static_cast<uint64_t>(tm.tm_year - 100)).u8(static_cast<uint64_t>(tm.tm_mon + 1)).u8(static_cast<uint64_t>(tm.tm_mday));
    a.u8(11).u8(1);
}

void Register::cmdFsVersion(Request& rq, Answer& a)
{
    rq.end();
    a.field("fn v 2.13 emu", 16).u8(1);
}

void Register::cmdFsRegistrationResults(Request& rq, Answer& a)
{
    rq.end();
    putFsDateTime(a, m_registrationTime);
    a.field(padRight(m_tables.text(kFsTable, 1, 2), 12), 12);
    a.field(padRight(m_tables.text(kFsTable, 1, 3), 20), 20);
    a.u8(m_tables.number(kFsTable, 1, 5)).u8(m_tables.number(kFsTable, 1, 6));
    // The two layouts differ in length, so the client has to know which format is configured
    // before it can find the two closing numbers.
    if (m_options.ffd12) {
        a.u8(0); // extended work mode
        a.field(padRight(m_tables.text(kFsTable, 1, 12), 12), 12);
        a.u32(0); // reasons of a change of registration data
    } else {
        a.u8(0); // reason of the registration
    }
    a.u32(1).u32(m_registrationSign);
}

void Register::cmdFsDocumentTlv(Request& rq, Answer&)
{
    Bytes tlv = rq.rest();
    // Checked before the document state, so malformed tags get BadParams even when no document is
    // open.
    if (!validTlv(tlv))
        throw CommandError{err::BadParams};
    requireOpenDocument();
    (receiptOpen() ? m_receiptTlvs : m_sessionTlvs).push_back(tlv);
}

void Register::cmdFsRegistrationTag(Request& rq, Answer& a)
{
    uint8_t registration = rq.u8();
    uint16_t tag = rq.u16();
    rq.end();
    // The emulator keeps a single registration, number 1.
    if (registration != 1)
        throw CommandError{err::NoData};
    Bytes tlv = registrationTag(tag);
    if (tlv.empty())
        throw CommandError{err::NoData};
    a.bytes(tlv);
}

void Register::cmdFsBufferData(Request& rq, Answer& a)
{
    rq.end();
    // Both buffer commands build the message themselves, so a block can be read without asking for
    // the size first.
    buildOfdMessage();
    a.u16(m_ofdMessage.size()).u8(static_cast<uint64_t>(m_options.ofdBlock));
}

void Register::cmdFsBufferBlock(Request& rq, Answer& a)
{
    uint16_t offset = rq.u16();
    uint8_t size = rq.u8();
    rq.end();
    buildOfdMessage();
    // The offset is widened before the addition so the sum cannot wrap. A block may end exactly at
    // the end of the message but not pass it.
    if (size > m_options.ofdBlock || static_cast<size_t>(offset) + size > m_ofdMessage.size())
        throw CommandError{err::BadParams};
    a.bytes(Bytes(m_ofdMessage.begin() + offset, m_ofdMessage.begin() + offset + size));
}

void Register::cmdFsStartWrite(Request& rq, Answer& a)
{
    uint16_t size = rq.u16();
    rq.end();
    if (size == 0)
        throw CommandError{err::BadParams};
    // Starting again drops whatever part of an earlier answer had arrived.
    m_ofdAnswer.assign(size, 0);
    m_ofdAnswerWritten = 0;
    m_ofdWriting = true;
    a.u8(static_cast<uint64_t>(m_options.ofdBlock));
}

void Register::cmdFsWriteBlock(Request& rq, Answer&)
{
    uint16_t offset = rq.u16();
    uint8_t size = rq.u8();
    Bytes data = rq.rest();
    // Blocks may repeat or overlap but may not leave a gap. With 64 bytes written, offset 64
    // continues and offset 0 sends the start again, while offset 65 is refused.
    if (!m_ofdWriting || data.size() != size || size > m_options.ofdBlock || offset > m_ofdAnswerWritten
        || static_cast<size_t>(offset) + size > m_ofdAnswer.size())
        throw CommandError{err::BadParams};
    std::copy(data.begin(), data.end(), m_ofdAnswer.begin() + offset);
    // A repeated earlier block must not move the mark back, hence the maximum.
    m_ofdAnswerWritten = std::max(m_ofdAnswerWritten, static_cast<size_t>(offset) + size);
    if (m_ofdAnswerWritten < m_ofdAnswer.size())
        return;
    // The whole answer of the operator is in: it must be one message, header and body.
    m_ofdWriting = false;
    // The body length is the two bytes at offset 24, low byte first: a body of 100 bytes needs an
    // answer of exactly 130. On a mismatch the writing has already ended and m_pending is
    // untouched, so a new start is needed and the documents still wait.
    if (m_ofdAnswer.size() < kOfdHeader || getLe(m_ofdAnswer.data() + 24, 2) + kOfdHeader != m_ofdAnswer.size())
        throw CommandError{err::OfdMessage};
    m_ofdAnswers.push_back(m_ofdAnswer);
    // Counts only the documents that went into the message and never more than are pending, which
    // keeps the erase within the vector.
    size_t delivered = std::min(m_ofdMessageDocuments, m_pending.size());
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(delivered));
    m_ofdDelivered += static_cast<uint32_t>(delivered);
    m_ofdMessage.clear();
    m_ofdMessageDocuments = 0;
}

void Register::cmdFsSessionParameters(Request& rq, Answer& a)
{
    rq.end();
    a.u8(shiftOpen() ? 1 : 0).u16(m_sessionNumber).u16(m_receiptsInSession);
}

void Register::cmdFsBeginOpenSession(Request& rq, Answer&)
{
    rq.end();
    if (shiftOpen())
        throw CommandError{err::ShiftOpen};
    m_openingBegun = true;
    // Tags left from an earlier begun document must not end up in this one.
    m_sessionTlvs.clear();
}

void Register::cmdFsBeginCloseSession(Request& rq, Answer&)
{
    rq.end();
    requireNoReceipt();
    if (!shiftOpen())
        throw CommandError{err::ShiftClosed};
    // Lets tags be added before the Z report, which resets this flag and drops the tags.
    m_closingBegun = true;
    m_sessionTlvs.clear();
}

void Register::cmdFsOperationTlv(Request& rq, Answer&)
{
    Bytes tlv = rq.rest();
    if (!validTlv(tlv))
        throw CommandError{err::BadParams};
    if (!receiptOpen())
        throw CommandError{err::FsState};
    // A model that takes item tags before the item (model flag bit 23), or a receipt without an
    // item yet, keeps them for the next item; otherwise they belong to the last item.
    if (tagsBeforeItem() || m_items.empty())
        m_pendingItemTlvs.push_back(tlv);
    else
        m_items.back().tlvs.push_back(tlv);
}

void Register::cmdFsUploadedTlv(Request& rq, Answer&)
{
    rq.end();
    requireOpenDocument();
    // The tags come from upload buffer 1, which cmdUploadData fills. If they are refused the
    // buffer stays as it was; it is emptied only after they are taken.
    if (!validTlv(m_upload[1]))
        throw CommandError{err::BadParams};
    (receiptOpen() ? m_receiptTlvs : m_sessionTlvs).push_back(m_upload[1]);
    m_upload[1].clear();
}

void Register::cmdFsImplementation(Request& rq, Answer& a)
{
    rq.end();
    a.text(TextCodec::utf8ToCp866("ФН-1.2 эмулятор"));
}

} // namespace emu
