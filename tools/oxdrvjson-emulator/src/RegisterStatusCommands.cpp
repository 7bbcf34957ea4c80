/*
 * Reports what the register is and how it stands: short and long status, model data, error texts
 * and money registers. The handlers only read the state that the receipt, session and table
 * commands maintain, so they can be called at any point without disturbing a receipt. Their
 * answers are fixed layouts: the order and width of the appended fields are the format, and adding
 * or moving one shifts everything after it.
 */
#include "Register.h"

#include "TextCodec.h"

namespace emu {

namespace {
// Receipt paper present, its optical sensor and its lever, two decimal places.
constexpr uint16_t kEcrFlags = (1u << 1) | (1u << 4) | (1u << 7) | (1u << 9);
constexpr uint8_t kFsTable = 18;
constexpr uint8_t kHallTable = 1;
} // namespace

void Register::cmdShortStatus(Request& rq, Answer& a)
{
    rq.end();
    // The count of operations in the open receipt; it is 0 after closing or cancelling, since both
    // empty m_items.
    uint16_t ops = static_cast<uint16_t>(m_items.size());
    // Running out of paper clears bits 1 and 7 and leaves the lever and the decimal places: 0x292
    // becomes 0x210.
    uint16_t flags = m_paperOut ? static_cast<uint16_t>(kEcrFlags & ~((1u << 1) | (1u << 7))) : kEcrFlags;
    a.u8(static_cast<uint64_t>(m_operator)).u16(flags);
    // The mode is in the low four bits and, during a receipt, its type above them: mode 8 with
    // type 2 gives 0x28. Outside a receipt the old type must not show, hence the condition.
    a.u8(static_cast<uint64_t>(m_mode | (receiptOpen() ? m_receiptType << 4 : 0)));
    // The operation count is split: its low byte comes here and its high byte six bytes later.
    a.u8(submode()).u8(ops & 0xFF).u8(0xF0).u8(0xD8).u8(0).u8(0).u8(ops >> 8);
    a.u8(0).u8(0).u8(0);
    a.u8(0); // result of the last printing
}

void Register::cmdLongStatus(Request& rq, Answer& a)
{
    rq.end();
    // Taken once, so the date and the time cannot fall on two sides of midnight.
    const time_t t = now();
    uint16_t flags = m_paperOut ? static_cast<uint16_t>(kEcrFlags & ~((1u << 1) | (1u << 7))) : kEcrFlags;
    a.u8(static_cast<uint64_t>(m_operator));
    a.text("A4").u16(12345);
    for (uint8_t b : m_options.fwDate)
        a.u8(b);
    a.u8(m_tables.number(kHallTable, 1, 1));
    a.u16(m_documentNumber).u16(flags);
    a.u8(static_cast<uint64_t>(m_mode | (receiptOpen() ? m_receiptType << 4 : 0))).u8(submode()).u8(0);
    a.text("A4").u16(321).u8(1).u8(6).u8(23);
    putDate(a, t);
    putTime(a, t);
    uint8_t fmFlags = 1;
    if (shiftOpen())
        fmFlags |= 1u << 6;
    if (m_mode == 3)
        fmFlags |= 1u << 7;
    a.u8(fmFlags);
    // The low 32 bits of the serial number; the upper part closes the answer.
    a.u32(m_options.serialNumber & 0xFFFFFFFFu);
    // The second number counts down from 2000 and starts again: session 1999 gives 1, and session
    // 2000 gives 2000.
    a.u16(m_sessionNumber).u16(2000 - (m_sessionNumber % 2000)).u8(1).u8(11);
    uint64_t inn = 0;
    // Text that is not a number is reported as six FF bytes.
    if (!parseNumber(m_tables.text(kFsTable, 1, 2), inn))
        inn = 0xFFFFFFFFFFFFull;
    a.number(inn, 6);
    a.u8(0).u8(0).u16(m_options.serialNumber >> 32);
}

void Register::cmdPrinterStatus(Request& rq, Answer& a)
{
    rq.end();
    a.u8(static_cast<uint64_t>(m_operator));
    a.bytes(Bytes(8, 0));
    a.u8(submode() == 5 ? 0 : 1);
}

void Register::cmdDeviceModel(Request& rq, Answer& a)
{
    rq.end();
    a.u8(0).u8(0).u8(1).u8(14).u8(static_cast<uint64_t>(m_options.model)).u8(0);
    a.text(TextCodec::utf8ToCp1251("ЭМУЛЯТОР-Ф"));
}

void Register::cmdModelParameters(Request& rq, Answer& a)
{
    uint8_t type = rq.u8();
    rq.end();
    // Comes before the type check, so a register set up this way refuses every type alike.
    if (m_options.noModelParams)
        throw CommandError{err::NotSupported};
    if (type != 1)
        throw CommandError{err::BadParams};
    a.number(m_options.modelFlags, 8);
    a.u8(48).u8(24).u8(1).u8(12).u8(16).u8(20).u8(20);
    a.u32(0).u32(m_options.adminPassword);
    a.u8(0).u8(6).u16(static_cast<uint64_t>(m_options.maxCmdLength));
    a.u8(64).u8(64).u16(1200);
    a.u8(18).u8(19).u8(0).u8(17).u8(17);
}

void Register::cmdErrorText(Request& rq, Answer& a)
{
    // Without a code in the request the text is that of m_lastError.
    uint8_t code = rq.remaining() == 0 ? m_lastError : rq.u8();
    rq.end();
    a.text(m_errors.text(code));
}

void Register::cmdMoneyRegister(Request& rq, Answer& a)
{
    uint16_t number = 0;
    // The number may take one byte or two, and the length of the request tells which.
    if (rq.remaining() == 1)
        number = rq.u8();
    else if (rq.remaining() == 2)
        number = rq.u16();
    else
        throw CommandError{err::BadParams};
    uint64_t value = 0;
    // Register 241 is the cash in the drawer, read directly. A number past the end of the
    // registers gives 0 and not an error.
    if (number == 241)
        value = m_cash;
    else if (number < m_moneyRegisters.size())
        value = m_moneyRegisters[number];
    a.u8(static_cast<uint64_t>(m_operator)).number(value, 6);
}

void Register::cmdPlainTransfer(Request& rq, Answer&)
{
    uint8_t what = rq.u8();
    uint32_t reserved = rq.u32();
    rq.end();
    // Only this one request is accepted; it changes no state and adds nothing to the answer.
    if (what != 5 || reserved != 0)
        throw CommandError{err::BadParams};
}

} // namespace emu
