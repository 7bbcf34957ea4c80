/*
 * Runs receipts, cash movements and sessions, keeping the cash, the counters and the money
 * registers in step. A receipt opens by command or by its first operation, gathers items in
 * m_items, and ends by closing or cancelling, which both empty the lists and return m_mode to 2.
 * Closing does the accounting: it checks the payments, moves the cash, adds to the registers,
 * prints and makes the fiscal document. Handlers check everything they may refuse before they
 * change state, so a refused command leaves the receipt and the cash as they were.
 */
#include "Register.h"

#include "TextCodec.h"

namespace emu {

namespace {
constexpr uint64_t kNoValue = 0xFFFFFFFFFFull; // a sum of five FF bytes: "the register computes it"
// The largest sum five bytes hold. It equals kNoValue, so a client that sends this value gets a
// computed sum.
constexpr uint64_t kMaxSum = 0xFFFFFFFFFFull;
constexpr size_t kMaxItems = 100;
constexpr uint8_t kTaxTable = 6;
constexpr uint8_t kFsTable = 18;
// The receipt's registers are 0 to 119 and the session's are 121 to 240, laid out alike; 120
// between them holds the cash.
constexpr uint8_t kReceiptBlock = 0;
constexpr uint8_t kShiftBlock = 121;

// Receipt type (0 sale, 1 buy, 2 sale return, 3 buy return) of a calculation sign (1 to 4).
uint8_t receiptTypeOf(uint8_t operation)
{
    // Index 0 is a filler, as operations start at 1; callers must check the range first. The
    // middle two are swapped: operation 2 is type 2 and operation 3 is type 1.
    static const uint8_t types[] = {0, 0, 2, 1, 3};
    return types[operation];
}

std::string money(uint64_t kopecks)
{
    // Pads the fraction to two digits: 12305 becomes 123.05, not 123.5.
    std::string cents = std::to_string(kopecks % 100);
    return std::to_string(kopecks / 100) + "." + (cents.size() < 2 ? "0" : "") + cents;
}

const char* receiptTitle(uint8_t type)
{
    static const char* titles[] = {"ПРИХОД", "РАСХОД", "ВОЗВРАТ ПРИХОДА", "ВОЗВРАТ РАСХОДА"};
    return titles[type & 3];
}
} // namespace

void Register::clearItems()
{
    m_items.clear();
    m_pendingItemTlvs.clear();
}

void Register::openReceipt(uint8_t type)
{
    m_mode = 8;
    m_receiptType = type;
    m_correction = false;
    clearItems();
    m_receiptTlvs.clear();
    // Clears the receipt's block alone; the session's totals go on growing until the Z report.
    for (size_t i = 0; i < 120; ++i)
        m_moneyRegisters[kReceiptBlock + i] = 0;
}

void Register::cmdOpenReceipt(Request& rq, Answer& a)
{
    uint8_t type = rq.u8();
    rq.end();
    // Bit 7 opens a correction receipt of the type in the low bits.
    const bool correction = (type & 0x80) != 0;
    // 0x82 is a correction receipt of type 2.
    type &= 0x7F;
    if (type > 3)
        throw CommandError{err::BadParams};
    requireShiftForReceipt();
    requireNoReceipt();
    openReceipt(type);
    // Must follow openReceipt, which sets the flag to false.
    m_correction = correction;
    a.u8(static_cast<uint64_t>(m_operator));
}

void Register::cmdOperation(Request& rq, Answer&)
{
    Item item;
    item.operation = rq.u8();
    item.quantity = rq.quantity();
    item.price = rq.sum();
    uint64_t sum = rq.sum();
    uint64_t tax = rq.sum();
    item.taxByte = rq.u8();
    item.department = rq.u8();
    item.paymentTypeSign = rq.u8();
    item.paymentItemSign = rq.u8();
    Bytes name = rq.rest();
    if (item.operation < 1 || item.operation > 4 || item.department > 16 || name.size() > 128
        || item.quantity > 999999999999ull)
        throw CommandError{err::BadParams};
    requireShiftForReceipt();
    const uint8_t type = receiptTypeOf(item.operation);
    // All operations of a receipt are of one kind; without an open receipt the operation chooses
    // the kind itself.
    if (receiptOpen() && type != m_receiptType)
        throw CommandError{err::WrongReceiptType};
    if (receiptOpen() && m_items.size() >= kMaxItems)
        throw CommandError{0x0E};
    if (sum == kNoValue) {
        // Quantities have six decimal places, up to 999999.999999. Times a five-byte price the
        // product can pass 64 bits, so it is computed in 128.
        unsigned __int128 product = static_cast<unsigned __int128>(item.quantity) * item.price;
        // Adding half the divisor rounds halves up: 1.5 at a price of 333 is 499500000, which
        // gives 499.5 and so 500.
        sum = static_cast<uint64_t>((product + 500000) / 1000000);
    }
    if (sum > kMaxSum)
        throw CommandError{0x48};
    if (tax == kNoValue) {
        tax = 0;
        for (uint8_t row = 1; row <= 6; ++row) {
            // The lowest set bit picks the row of the tax table and the rest are ignored; with
            // none of the six set the tax is 0.
            if (item.taxByte & (1u << (row - 1))) {
                uint64_t rate = m_tables.number(kTaxTable, row, 1);
                // The tax is contained in the sum and the rate is in hundredths of a percent. A
                // sum of 12000 at rate 2000 gives 48012000 / 24000, which is 2000 after the
                // division drops the fraction; the added term rounds halves up.
                tax = (sum * rate * 2 + (10000 + rate)) / (2 * (10000 + rate));
                break;
            }
        }
    }
    item.sum = sum;
    item.tax = tax;
    item.name = TextCodec::cp1251ToUtf8(std::string(name.begin(), name.end()));
    // Keeps the receipt's total within five bytes, the new item included.
    uint64_t total = 0;
    for (const Item& i : m_items)
        total += i.sum;
    if (total + sum > kMaxSum)
        throw CommandError{0x48};
    if (!receiptOpen()) {
        // An operation without an open receipt opens one of its own kind.
        openReceipt(type);
    }
    // Tags that waited for an item go to this one. The clear after the move leaves the list surely
    // empty, so they cannot reach the next item too.
    item.tlvs = std::move(m_pendingItemTlvs);
    m_pendingItemTlvs.clear();
    m_items.push_back(item);
}

void Register::cmdSubtotal(Request& rq, Answer& a)
{
    rq.end();
    if (!receiptOpen())
        throw CommandError{err::ReceiptClosed};
    uint64_t total = 0;
    for (const Item& i : m_items)
        total += i.sum;
    a.u8(static_cast<uint64_t>(m_operator)).sum(total);
}

void Register::cmdCloseReceipt(Request& rq, Answer& a)
{
    uint64_t payments[16];
    uint64_t paid = 0;
    for (uint64_t& p : payments) {
        p = rq.sum();
        paid += p;
    }
    uint8_t rounding = rq.u8();
    // The first six come from the fixed part of the request, and the last four stay 0 unless
    // m_addTaxes is set.
    uint64_t taxes[10] = {};
    for (int i = 0; i < 6; ++i)
        taxes[i] = rq.sum();
    uint8_t taxType = rq.u8();
    Bytes rest = rq.rest();
    // The text has no length of its own: with the additional tax sums configured,
    // the last twenty bytes are those four sums.
    if (m_addTaxes) {
        if (rest.size() < 20)
            throw CommandError{err::BadParams};
        // The four sums are counted from the end of the data, five bytes each.
        for (int i = 0; i < 4; ++i)
            taxes[6 + i] = getLe(rest.data() + rest.size() - 20 + 5 * i, 5);
        rest.resize(rest.size() - 20);
    }
    if (rest.size() > 64 || rounding > 99)
        throw CommandError{err::BadParams};
    const uint64_t registeredSystems = m_tables.number(kFsTable, 1, 5);
    // 0 is accepted as no choice. Otherwise exactly one bit may be set, and it must be registered:
    // 4 & 3 is 0 and passes, 6 & 5 is 4 and is refused.
    if (taxType != 0 && ((taxType & (taxType - 1)) != 0 || (taxType & registeredSystems) == 0))
        throw CommandError{err::BadParams};
    if (!receiptOpen())
        throw CommandError{err::ReceiptClosed};
    if (m_items.empty())
        throw CommandError{err::ZeroTotal};
    uint64_t total = 0;
    for (const Item& i : m_items)
        total += i.sum;
    // Without this the unsigned subtraction below would wrap to a huge total.
    if (rounding > total)
        throw CommandError{err::BadParams};
    total -= rounding;
    if (paid < total)
        throw CommandError{err::PaymentsShort};
    // Change is given from cash only. For a total of 1000 paid with 700 in cash and 500 cashless,
    // the change is 200 and 500 of the cash stays.
    const uint64_t cashless = paid - payments[0];
    if (cashless > total)
        throw CommandError{err::CashlessOver};
    const uint64_t change = paid - total;
    // Cannot go below zero: cashless is at most the total, so the change is at most the cash
    // handed over.
    const uint64_t cashTaken = payments[0] - change;
    // A sale and a buy return bring cash in; the other two types pay it out and need enough in the
    // drawer.
    const bool cashComesIn = m_receiptType == 0 || m_receiptType == 3;
    if (!cashComesIn && cashTaken > m_cash)
        throw CommandError{err::NoCash};
    if (m_memory.rebootsBeforeClose())
        throw Rebooted{}; // the power goes before the storage closes the receipt: it is lost

    // State changes start here; the refusals are all above.
    m_cash = cashComesIn ? m_cash + cashTaken : m_cash - cashTaken;
    const uint8_t op = m_receiptType;
    for (uint8_t block : {kReceiptBlock, kShiftBlock}) {
        for (const Item& i : m_items) {
            // Department 0 counts as 1. Four registers per department, one for each type:
            // department 2 with type 2 is offset 4 + 2 = 6.
            size_t dept = i.department == 0 ? 1 : i.department;
            m_moneyRegisters[block + 4 * (dept - 1) + op] += i.sum;
        }
        // Cash is entered without the change, so the register agrees with the drawer.
        m_moneyRegisters[block + 72u + op] += cashTaken;
        // Just the first four payment kinds have registers here; the others still count towards
        // the paid amount and appear in the event.
        for (int t = 1; t < 4; ++t)
            m_moneyRegisters[block + 72u + 4u * static_cast<unsigned>(t) + op] += payments[t];
    }
    m_moneyRegisters[120] = m_cash;

    print(std::string(m_correction ? "КОРРЕКЦИЯ " : "") + receiptTitle(m_receiptType));
    for (const Item& i : m_items)
        print(i.name + " " + std::to_string(i.quantity) + " x " + money(i.price) + " = " + money(i.sum));
    print("ИТОГ " + money(total));
    if (!rest.empty())
        print(TextCodec::cp1251ToUtf8(std::string(rest.begin(), rest.end())));
    static const char* const kinds[2][4] = {{"sell", "other", "sellReturn", "other"},
                                            {"sellCorrection", "other", "sellReturnCorrection", "other"}};
    // The number passed is one ahead because m_receiptsInSession is raised only after the document
    // is made.
    const uint32_t sign = newFiscalDocument(3, total, kinds[m_correction ? 1 : 0][m_receiptType & 3], total,
                                            m_receiptsInSession + 1u);
    ++m_documentNumber;
    ++m_receiptsInSession;
    std::string event = std::string(m_correction ? "correction " : "") + "receipt " + std::to_string(m_fdNumber) + " total " + std::to_string(total) + " change "
        + std::to_string(change) + " tax-system " + std::to_string(taxType) + " payments";
    for (uint64_t p : payments)
        event += " " + std::to_string(p);
    event += " taxes";
    for (uint64_t t : taxes)
        event += " " + std::to_string(t);
    if (!m_receiptTlvs.empty())
        event += " tlvs " + std::to_string(m_receiptTlvs.size());
    m_events.push_back(event);
    // The receipt is closed before the possible reboot below, so a client that gets no answer must
    // not assume that the receipt failed.
    m_mode = 2;
    clearItems();
    m_receiptTlvs.clear();
    m_checkPending = false;
    if (m_memory.rebootsAfterClose())
        throw Rebooted{}; // made and printed; the power goes before its answer
    a.sum(change).u32(m_fdNumber).u32(sign);
}

void Register::cmdCancelReceipt(Request& rq, Answer& a)
{
    rq.end();
    if (!receiptOpen())
        throw CommandError{err::ReceiptClosed};
    m_mode = 2;
    clearItems();
    m_receiptTlvs.clear();
    m_checkPending = false;
    // A cancelled receipt takes a document number but makes no fiscal document and leaves cash and
    // registers alone.
    ++m_documentNumber;
    print("ЧЕК АННУЛИРОВАН");
    a.u8(static_cast<uint64_t>(m_operator));
}

void Register::cmdCashIn(Request& rq, Answer& a)
{
    uint64_t sum = rq.sum();
    rq.end();
    requireShiftForReceipt();
    requireNoReceipt();
    m_cash += sum;
    // Register 242 sums the cash put in during the session and 243 the cash taken out; the Z
    // report clears both.
    m_moneyRegisters[242] += sum;
    ++m_documentNumber;
    print("ВНЕСЕНИЕ " + money(sum));
    a.u8(static_cast<uint64_t>(m_operator)).u16(m_documentNumber);
}

void Register::cmdCashOut(Request& rq, Answer& a)
{
    uint64_t sum = rq.sum();
    rq.end();
    requireShiftForReceipt();
    requireNoReceipt();
    // The drawer cannot go negative, and m_cash is unsigned, so this must precede the subtraction.
    if (sum > m_cash)
        throw CommandError{err::NoCash};
    m_cash -= sum;
    m_moneyRegisters[243] += sum;
    ++m_documentNumber;
    print("ВЫПЛАТА " + money(sum));
    a.u8(static_cast<uint64_t>(m_operator)).u16(m_documentNumber);
}

void Register::cmdOpenSession(Request& rq, Answer& a)
{
    rq.end();
    if (shiftOpen())
        throw CommandError{err::ShiftOpen};
    ++m_sessionNumber;
    m_receiptsInSession = 0;
    m_mode = 2;
    // Opening works whether or not it was begun through the fiscal storage command.
    m_openingBegun = false;
    newFiscalDocument(2, m_sessionNumber, "openShift");
    ++m_documentNumber;
    print("ОТЧЕТ ОБ ОТКРЫТИИ СМЕНЫ " + std::to_string(m_sessionNumber));
    a.u8(static_cast<uint64_t>(m_operator));
}

void Register::cmdXReport(Request& rq, Answer& a)
{
    rq.end();
    // An X report clears no registers and does not need an open session.
    requireNoReceipt();
    ++m_documentNumber;
    print("ОТЧЕТ БЕЗ ГАШЕНИЯ");
    a.u8(static_cast<uint64_t>(m_operator));
}

void Register::cmdZReport(Request& rq, Answer& a)
{
    rq.end();
    requireNoReceipt();
    if (!shiftOpen())
        throw CommandError{err::ShiftClosed};
    newFiscalDocument(5, m_sessionNumber, "closeShift");
    ++m_documentNumber;
    // Clears registers 121 to 240. The cash in m_cash and register 120 stays, so the next session
    // starts with what is in the drawer.
    for (size_t i = kShiftBlock; i < 241; ++i)
        m_moneyRegisters[i] = 0;
    m_moneyRegisters[242] = 0;
    m_moneyRegisters[243] = 0;
    m_mode = 4;
    m_closingBegun = false;
    m_sessionTlvs.clear();
    print("ОТЧЕТ О ЗАКРЫТИИ СМЕНЫ " + std::to_string(m_sessionNumber));
    a.u8(static_cast<uint64_t>(m_operator));
}

} // namespace emu
