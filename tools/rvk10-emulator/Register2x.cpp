/*
 * Emulates a cash register at the level of its byte protocol, from queue packets down to receipts
 * and fiscal documents. packet() unwraps the task queue, execute() runs the command inside, and
 * its answer is stored per task and sent at once, late, or on request. execute() tries a chain of
 * handlers, where an empty optional or empty bytes means "not mine, try the next". The mode,
 * shift, cash and open receipt are shared state that decides which commands are accepted, so most
 * handlers check them before changing anything. Closing a receipt or changing the shift goes
 * through keepDocument(), which numbers the document and records it for later reading. control()
 * is a separate text entry that arms faults and reports state as JSON.
 */
#include "Register2x.h"

#include "Cp866.h"
#include "FiscalMemoryControl.h"
#include "JsonWriter.h"
#include "Tlv.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace {

// Queue answer codes.
constexpr uint8_t ADDED = 0xA1;
constexpr uint8_t DONE = 0xA2;
constexpr uint8_t RESULT = 0xA3;
constexpr uint8_t UNSOLICITED_RESULT = 0xA6;
constexpr uint8_t NO_TASK = 0xB3;
constexpr uint8_t UNSOLICITED = 0xF0;  // the transport id of the register's own packets
constexpr uint8_t ILLEGAL = 0xB4;

// Register error codes.
constexpr uint8_t OK = 0x00;
constexpr uint8_t INVALID_SUM = 0x08;
constexpr uint8_t INVALID_QUANTITY = 0x0A;
constexpr uint8_t INCORRECT_DATA = 0x46;
constexpr uint8_t INVALID_MODE = 0x66;
constexpr uint8_t INVALID_RECEIPT_TYPE = 0x6A;
constexpr uint8_t NO_MORE_DATA = 0x6B;
constexpr uint8_t NOT_SUPPORTED = 0x6C;
constexpr uint8_t PICTURE_NOT_FOUND = 0x6F;
constexpr uint8_t NO_MEMORY = 0x6E;
constexpr uint8_t LINE_BUFFER_MODEL = 76;   // the model that prints pictures from its line buffer
constexpr size_t LINE_BUFFER_BYTES = 8192;
constexpr uint8_t APPLICATION_UNIT = 145;
constexpr uint16_t READ_INTERRUPTED = 0x0303;  // register 55's word: the storage's reading was interrupted
constexpr uint8_t NONCASH_TOO_MUCH = 0x71;
constexpr uint8_t PAYMENTS_OVERFLOW = 0x75;
constexpr uint8_t INVALID_DISCOUNT = 0x7B;
constexpr uint8_t PAYMENTS_STARTED = 0x80;
constexpr uint8_t BUSY = 0x76;
constexpr uint8_t INVALID_PASSWORD = 0x8C;
constexpr uint8_t CLOSED_SHIFT = 0x8F;
constexpr uint8_t NO_DOCUMENT = 0xAC;
constexpr uint8_t SHIFT_EXPIRED = 0xF0;
constexpr uint8_t EXTRA_INFO = 0xEE;  // read register 55 for the details
constexpr std::time_t SHIFT_LENGTH = 24 * 3600;
constexpr uint8_t NO_CASH = 0x98;
constexpr uint8_t CLOSED_RECEIPT = 0x9A;
constexpr uint8_t OPENED_RECEIPT = 0x9B;
constexpr uint8_t OPENED_SHIFT = 0x9C;
constexpr uint8_t NO_REPORTS = 0xAA;       // nothing printed since start
constexpr uint8_t FN_NO_MORE_DATA = 0xDA;  // the storage holds no such data


// The tax a position's sum holds for a device tax number (prices include the tax): 2, 5 10/110;
// 3, 6 20/120; 1, 4 (0 %, none) nothing. Half up.
int64_t includedTax(int number, int64_t sum)
{
    // Numbers outside 1 to 6 also get rate 0, so a position without a valid tax number carries no
    // tax.
    const int64_t rate = (number == 2 || number == 5) ? 10 : (number == 3 || number == 6) ? 20 : 0;
    // Doubling both parts rounds half up in whole numbers. For a sum of 1000 at 20 % it is (40000
    // + 120) / 240 = 167, where the exact tax is 166.67.
    return rate ? (sum * rate * 2 + (100 + rate)) / (2 * (100 + rate)) : 0;
}
// The largest unsigned 32-bit value, kept in 64 bits so that sums can pass it and still be
// compared. It has ten digits, so any amount up to it fits the 5-byte packed fields of the
// answers.
constexpr int64_t MONEY_LIMIT = 4294967295;     // kopecks: 42949672.95
constexpr int64_t QUANTITY_LIMIT = 99999999;     // thousandths: 99999.999

// Packed decimal of `size` bytes, most significant digits first; false when it does not fit.
bool toBcd(int64_t value, size_t size, Bytes& out)
{
    // On failure nothing is appended, so `out` keeps its length and a caller that ignores the
    // result gets a shorter answer, not a wrong number.
    if (value < 0) return false;
    Bytes b(size, 0);
    for (size_t i = size; i-- > 0;) {
        // Two digits a byte, filled from the end: 1234 in 2 bytes stores 34h first, leaves 12,
        // then stores 12h in front of it.
        b[i] = static_cast<uint8_t>(value % 10 | (value / 10 % 10) << 4);
        value /= 100;
    }
    // Digits left over mean the value needs more bytes; the check comes before the insert so that
    // a cut number is not written.
    if (value != 0) return false;
    out.insert(out.end(), b.begin(), b.end());
    return true;
}

// For values known to fit: one that is negative or too long gives empty bytes, not zeros.
Bytes bcd(int64_t value, size_t size)
{
    Bytes out;
    toBcd(value, size, out);
    return out;
}

// The packed decimal at [offset, offset + size); -1 when a nibble is not a digit or it is out of range.
int64_t fromBcd(const Bytes& b, size_t offset, size_t size)
{
    // The range test lets callers read a field before they have checked the command's length: a
    // short command gives -1, which their range checks turn into an error.
    if (offset + size > b.size()) return -1;
    int64_t v = 0;
    for (size_t i = offset; i < offset + size; ++i) {
        const int hi = b[i] >> 4, lo = b[i] & 0x0F;
        if (hi > 9 || lo > 9) return -1;
        // The bytes 12h 34h give 12 * 100 + 34 = 1234. No packed number is negative, so -1 stays
        // free to mean an error.
        v = v * 100 + hi * 10 + lo;
    }
    return v;
}

// Day, month, year, hours, minutes, seconds (or year first) of a local time, packed.
Bytes dateTime(std::time_t t, bool yearFirst)
{
    std::tm tm{};
    localtime_r(&t, &tm);
    // tm_mon counts from 0 and tm_year from 1900, hence the + 1 and the remainder.
    const int y = tm.tm_year % 100, m = tm.tm_mon + 1;
    // Only the day and the year change places; the month is the second byte in both orders. 5
    // March 2024 is 05 03 24, or 24 03 05 with the year first.
    Bytes out = yearFirst ? bcd(y, 1) : bcd(tm.tm_mday, 1);
    toBcd(m, 1, out);
    toBcd(yearFirst ? tm.tm_mday : y, 1, out);
    for (int v : {tm.tm_hour, tm.tm_min, tm.tm_sec}) toBcd(v, 1, out);
    return out;
}

// `value` is written only when the text decodes to exactly one byte; otherwise the caller's
// default stays.
bool fromHexByte(const std::string& text, long& value)
{
    Bytes b;
    if (!fromHex(text, b) || b.size() != 1) return false;
    value = b[0];
    return true;
}

// The whole text must be a decimal number in [low, high]. strtol stops at the first character it
// cannot use, so the test of `*end` rejects "12x"; an overflowing number becomes LONG_MAX and
// fails any smaller limit. `value` may be changed even when the result is false.
bool number(const std::string& text, long low, long high, long& value)
{
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && !*end && value >= low && value <= high;
}

} // namespace

// Worked out from the positions on every call, so there is no stored total to keep in step. The
// discount check in receiptCommand() refuses a sum above this total, which keeps the result from
// going below zero.
int64_t Register2x::Receipt::total() const
{
    int64_t t = 0;
    for (const auto& p : positions) t += p.sum;
    return t - discount;
}

int64_t Register2x::Receipt::taxSum(int number) const
{
    // A tax sent for the whole receipt (B8h) replaces the sum over the positions, even when it is
    // zero.
    auto sent = receiptTaxes.find(number);
    if (sent != receiptTaxes.end()) return sent->second;
    int64_t t = 0;
    for (const auto& p : positions)
        if (p.taxNumber == number) t += p.taxSum;
    return t;
}

// May exceed total() when cash was overpaid; the difference is the change.
int64_t Register2x::Receipt::paid() const
{
    int64_t t = 0;
    for (const auto& [type, sum] : payments) t += sum;
    return t;
}

// The common frame of a result: 55h, the error code, the data. status(), info() and the mode query
// build their own layouts and do not pass through here.
Bytes Register2x::answer(uint8_t error, const Bytes& data) const
{
    Bytes out{0x55, error};
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// One packet in, zero or more milliseconds of delay on each reply out. The first byte selects the
// queue operation, so the packet must not be empty. Replies to the host's packet keep its
// transport id, while late results and tunnel data go out under UNSOLICITED.
std::vector<Register2x::Reply> Register2x::packet(uint8_t transportId, const Bytes& p)
{
    auto reply = [&](Bytes payload) { return std::vector<Reply>{Reply{transportId, std::move(payload), 0}}; };
    switch (p[0]) {
    case 0xC1: {  // add: flags, task id, password (2 BCD bytes), command
        // Code, flags, task id and two password bytes make five; with nothing after them the
        // command is empty, which is a meaning of its own.
        if (p.size() < 5) return reply({ILLEGAL});
        const uint8_t task = p[2];
        const Bytes command(p.begin() + 5, p.end());
        if (command.empty()) {  // a waiting task: answered when there is data for it
            armedTask = task;
            std::vector<Reply> out = reply({ADDED});
            // Tunnel data that gathered while no task was waiting leaves right after the
            // acknowledgement.
            if (auto data = tunnelReply()) out.push_back(*data);
            return out;
        }
        // Returns before the result is stored, so a refused add leaves nothing new for a later C3h
        // request.
        if (refusals > 0) {  // refused by the queue: the command does not run
            --refusals;
            // After B2h the next abort must report a queue that held something, although `results`
            // may be empty; the flag carries that over to the abort.
            queueDirty = queueDirty || refusal == 0xB2;  // the host aborts the queue next
            // A5h also names the task; the other refusals are a single byte.
            return reply(refusal == 0xA5 ? Bytes{refusal, task} : Bytes{refusal});
        }
        // Two packed bytes carry four digits, so just the last four of the access password count:
        // 12345678 is matched by 5678. Bytes that are no digits read as -1 and match nothing.
        const int64_t password = fromBcd(p, 3, 2);
        Bytes result = password == accessPassword % 10000 ? execute(command) : answer(INVALID_PASSWORD);
        // Kept whether the host asked for the result or not, and also for a wrong password, so
        // that C3h can fetch it. A new command under the same task id replaces the old result.
        results[task] = result;
        std::vector<Reply> replies;
        if (!(p[1] & 0x01)) {  // no result asked for
            replies = reply({ADDED});
        } else if (lateResults > 0) {  // taken now, the result comes unsolicited later
            --lateResults;
            Bytes late{UNSOLICITED_RESULT, task};
            late.insert(late.end(), result.begin(), result.end());
            // Two replies: the acknowledgement with no delay, then the stored result under the
            // register's own transport id after lateMs milliseconds. The command has already run
            // by now; just its answer is late.
            replies = {Reply{transportId, {ADDED}, 0}, Reply{UNSOLICITED, late, lateMs}};
        } else {
            Bytes out{RESULT};
            out.insert(out.end(), result.begin(), result.end());
            replies = reply(out);
        }
        if (auto data = tunnelReply()) replies.push_back(*data);  // the tunnel's answer, through the waiting task
        return replies;
    }
    case 0xC3: {  // req: the task's result again
        // Reading a result does not remove it, so the host may repeat the request until it
        // acknowledges the task or aborts the queue.
        if (p.size() < 2) return reply({ILLEGAL});
        auto it = results.find(p[1]);
        if (it == results.end()) return reply({NO_TASK});
        Bytes out{RESULT};
        out.insert(out.end(), it->second.begin(), it->second.end());
        return reply(out);
    }
    case 0xC2:  // ack: the task is done with
        // An unknown task is acknowledged in the same way, which makes a repeated ack harmless.
        if (p.size() >= 2) results.erase(p[1]);
        return reply({DONE});
    case 0xC4: {  // abort: the queue is emptied; A3 when it held something, A2 when it was empty
        const bool held = !results.empty() || queueDirty;
        // The answer was decided above, since clearing first would always look like an empty
        // queue.
        results.clear();
        queueDirty = false;
        return reply({held ? RESULT : DONE});
    }
    default:
        return reply({ILLEGAL});
    }
}

// Sends data only when a task is waiting and there is something to send; otherwise both stay as
// they are for a later call. Everything gathered goes into one packet: A6h, the task id, DAh, the
// bytes.
std::optional<Register2x::Reply> Register2x::tunnelReply()
{
    if (armedTask < 0 || tunnelOut.empty()) return std::nullopt;
    Bytes p{UNSOLICITED_RESULT, static_cast<uint8_t>(armedTask), 0xDA};
    p.insert(p.end(), tunnelOut.begin(), tunnelOut.end());
    tunnelOut.clear();
    armedTask = -1;  // used: the host arms another
    return Reply{UNSOLICITED, p, 0};
}

std::optional<std::string> Register2x::tunnelControl(const std::vector<std::string>& w, std::vector<Reply>& out)
{
    std::vector<Bytes> messages;
    auto answered = tunnel.control(w, messages);
    // The messages join the same buffer that DAh commands fill, so their order is kept and they
    // wait there if no task is armed.
    for (const Bytes& m : messages) tunnelOut.insert(tunnelOut.end(), m.begin(), m.end());
    if (auto data = tunnelReply()) out.push_back(*data);
    return answered;
}

// The comparison is strict: at exactly 24 hours the shift still counts as valid. A closed shift
// does not expire.
bool Register2x::shiftExpired() const
{
    return shiftOpen && std::time(nullptr) > shiftOpened + SHIFT_LENGTH;
}

// The mode is in the low four bits and the submode in the high four, so mode 3 with submode 1 is
// 13h. While a report prints, its waiting code hides both.
uint8_t Register2x::modeByte() const
{
    if (printingPolls > 0) return printingMode;
    return static_cast<uint8_t>(mode | submode << 4);
}

// A fixed layout of 31 bytes counted from the leading 44h: the model is at offset 14, the mode
// byte at 17 and the receipt's total at 23 to 27. The runs of zeros hold the later fields in
// place.
Bytes Register2x::status() const
{
    Bytes s{0x44};
    toBcd(mode == 0 ? 0 : 1, 1, s);  // operator
    s.push_back(1);                  // logical number
    const Bytes now = dateTime(std::time(nullptr), true);
    s.insert(s.end(), now.begin(), now.end());
    s.push_back(0x01 | 0x04 | 0x08 | 0x40);  // fiscal, drawer closed, paper, storage registered
    s.insert(s.end(), 4, 0);
    s.push_back(model);
    s.insert(s.end(), 2, 0);
    s.push_back(modeByte());
    s.insert(s.end(), 5, 0);
    toBcd(receipt.type ? receipt.total() : 0, 5, s);
    s.insert(s.end(), 3, 0);
    return s;
}

Bytes Register2x::info() const
{
    // The fourth byte is the same model code that status() reports, so model-2x changes both
    // answers together.
    Bytes i{0x00, 0x00, 0x00, model, 0x00, 0x00, 0x03, 0x01, 0x00, 0x47, 0x21};
    for (char c : std::string("VL-EMU-2X")) i.push_back(static_cast<uint8_t>(c));
    return i;
}

// Reads without changing anything, which lets execute() answer it even while a report prints.
// Registers that are not listed here are offered to the firmware part before the answer becomes
// "not supported".
Bytes Register2x::registerRead(int number, int p1, int p2) const
{
    switch (number) {
    case 10: return answer(OK, bcd(cashSum, 7));
    case 17: return answer(OK, dateTime(std::time(nullptr), false));
    case 18: {
        Bytes d{static_cast<uint8_t>(shiftOpen ? 1 : 0)};
        // The expiry is the opening time plus 24 hours, day first. A closed shift gives six zero
        // bytes so that the answer keeps its length.
        const Bytes expiry = shiftOpen ? dateTime(shiftOpened + SHIFT_LENGTH, false) : Bytes(6, 0);
        d.insert(d.end(), expiry.begin(), expiry.end());
        return answer(OK, d);
    }
    case 19: {
        Bytes d{0x00, static_cast<uint8_t>(receipt.type)};
        // Without an open receipt the type is 0 and the number is the last one given out in this
        // shift.
        toBcd(receipt.type ? receipt.number : receiptNumber, 2, d);
        toBcd(documentNumber, 4, d);
        return answer(OK, d);
    }
    case 20: {
        const int64_t total = receipt.type ? receipt.total() : 0;
        const int64_t paid = receipt.type ? receipt.paid() : 0;
        Bytes d = bcd(total, 5);
        // Total, rest to pay, change: at most one of the last two is not zero. With 1000 to pay
        // and 1500 paid they are 0 and 500.
        toBcd(paid < total ? total - paid : 0, 5, d);
        toBcd(paid > total ? paid - total : 0, 5, d);
        return answer(OK, d);
    }
    case 21: return answer(OK, bcd(lastClosedShift, 2));
    case 22: return answer(OK, Bytes{0x00, 0x00, 0x00, 0x02, 0x01, 0x38, 0x47});
    case 24: return answer(OK, Bytes{0x48, 0x05, 0x76});
    case 52: return answer(OK, bcd(documentNumber, 5));
    case 55:  // the extended error information after an EEh, else the last report's record
        // Reading does not clear the flag, so the host may read the details repeatedly. The next
        // report, the clear verb or an aimed error other than EEh ends it.
        if (extraInfoPending)
            return answer(OK, Bytes{0x00, 0x00, static_cast<uint8_t>(extraInfo >> 8), static_cast<uint8_t>(extraInfo),
                                    extraDetail[0], extraDetail[1], extraDetail[2], extraDetail[3]});
        return answer(OK, Bytes{0x00, lastReportCommand, 0x55, 0x00});
    case 59: return answer(OK, Bytes{0x00});
    case 61: {  // the tax of a tax number in the open receipt, else in the last one closed
        if (p1 < 1 || p1 > 6) return answer(INCORRECT_DATA);
        // The last closed receipt is still readable after closing; before the first one there is
        // none and the tax is 0.
        const Receipt* r = receipt.type ? &receipt : closed.empty() ? nullptr : &closed.back();
        return answer(OK, bcd(r ? r->taxSum(p1) : 0, 5));
    }
    case 36: return answer(OK, Bytes{0x14});  // the control unit's version 1.4
    default:
        if (auto value = firmware.registerValue(number, p1, p2)) return answer(OK, *value);
        return answer(NOT_SUPPORTED);
    }
}

// Puts the register into its printing state. While printingPolls is above zero, execute() refuses
// most commands as busy and each mode query lowers it by one. With lateReports at 2, three queries
// show `wait` and the fourth shows the real mode.
Bytes Register2x::startReport(uint8_t wait, uint8_t command)
{
    printingMode = wait;
    printingPolls = 1 + lateReports;
    extraInfoPending = false;  // register 55 shows this report from now on
    lastReportCommand = command;
    return answer(OK);
}

// Gives the next number to a document, builds its TLVs and enters it in both `documents` and
// `memory`. `of` is the receipt for type 3 and null for reports. The shift is taken from shiftOpen
// as it stands, so callers must set that flag before an opening and clear it after a closing.
void Register2x::keepDocument(int type, int settlement, int64_t total, const Receipt* of)
{
    Document d{type, ++documentNumber, std::time(nullptr), settlement, total,
               shiftOpen ? lastClosedShift + 1 : lastClosedShift, {}};
    auto add = [&d](uint16_t tag, const Bytes& value) {
        const Bytes one = Tlv::encode(tag, value);
        d.tlv.insert(d.tlv.end(), one.begin(), one.end());
    };
    // Low byte first: 300 in four bytes is 2C 01 00 00.
    auto little = [](uint64_t v, int size) {
        Bytes out;
        for (int i = 0; i < size; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return out;
    };
    // Tags written ahead for this document come first; the register's own tags follow them.
    for (const auto& [tag, value] : storage.takeDocumentTags()) add(tag, value);
    add(1012, little(static_cast<uint64_t>(d.when), 4));
    add(1038, little(static_cast<uint32_t>(d.shift), 4));
    if (type == 3) {
        add(1054, Bytes{static_cast<uint8_t>(settlement)});
        // The total has a variable length: the high zero bytes are dropped but one byte is kept,
        // so 300 becomes 2C 01 and 0 becomes 00.
        Bytes sum = little(static_cast<uint64_t>(total), 6);
        while (sum.size() > 1 && sum.back() == 0) sum.pop_back();
        add(1020, sum);
    }
    add(1040, little(static_cast<uint32_t>(d.number), 4));
    add(1077, little(d.sign(), 4));
    static const std::map<int, std::string> receiptTypes{{1, "sell"}, {2, "sellReturn"}, {7, "sellCorrection"},
                                                         {8, "sellReturnCorrection"}};
    static const std::map<int, std::string> documentTypes{{2, "openShift"}, {5, "closeShift"}};
    std::string kind = "other";  // purchases, registration and archive closing reports
    // The two numberings overlap: 2 is a sell return among receipts and a shift opening among
    // documents, so the table depends on `of`.
    const auto& names = of ? receiptTypes : documentTypes;
    if (auto it = names.find(of ? of->type : type); it != names.end()) kind = it->second;
    memory.add({static_cast<uint32_t>(d.number), kind, total, std::to_string(d.sign()), static_cast<uint32_t>(d.shift),
                of ? static_cast<uint32_t>(of->number) : 0u});
    // Comes last because the move empties `d`, whose sign and shift are used just above.
    documents.push_back(std::move(d));
}

// Reads and clears the flag in one step, so one armed reboot is reported once.
bool Register2x::takeReboot()
{
    const bool was = rebooting;
    rebooting = false;
    return was;
}

// finish() marks the end of the document; execute() calls this for reports, closeReceipt() for
// receipts.
void Register2x::printDocument(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) printLog.print(line);
    printLog.finish();
}

// The A4h subcommands that deal with the storage. An unknown or absent one gives nullopt, which
// execute() turns into 32 zero bytes.
std::optional<Bytes> Register2x::storageData(const Bytes& c)
{
    if (c.size() < 2) return std::nullopt;
    Bytes block;
    const std::string serial = "9999078900012345";  // the storage's serial number
    switch (c[1]) {
    case 0x30: {  // status: phase (3 fiscal), 0, 0, 0, flags, the last document's date (5), serial (16), its number (4, LE)
        Bytes d{0x03, 0x00, 0x00, 0x00, 0x00};
        // Without documents the time is just a stand-by value, as the date bytes are then written
        // as zeros.
        const std::time_t when = documents.empty() ? 0 : documents.back().when;
        std::tm tm{};
        localtime_r(&when, &tm);
        if (documents.empty()) d.insert(d.end(), 5, 0);
        else d.insert(d.end(), {static_cast<uint8_t>(tm.tm_year % 100), static_cast<uint8_t>(tm.tm_mon + 1),
                                static_cast<uint8_t>(tm.tm_mday), static_cast<uint8_t>(tm.tm_hour), static_cast<uint8_t>(tm.tm_min)});
        d.insert(d.end(), serial.begin(), serial.end());
        for (int i = 0; i < 4; ++i) d.push_back(static_cast<uint8_t>(documentNumber >> (8 * i)));
        // The fields take 5 + 5 + 16 + 4 = 30 bytes and are padded to 32.
        d.resize(32, 0);
        return answer(OK, d);
    }
    case 0x10: {  // the storage's shift: open, its number (2, LE)
        // While a shift is open its number is one above the last closed one; lastClosedShift rises
        // at the closing.
        const int shift = shiftOpen ? lastClosedShift + 1 : lastClosedShift;
        Bytes d{static_cast<uint8_t>(shiftOpen ? 1 : 0), static_cast<uint8_t>(shift), static_cast<uint8_t>(shift >> 8)};
        d.resize(32, 0);
        return answer(OK, d);
    }
    case 0x31: {
        Bytes d(serial.begin(), serial.end());
        d.resize(32, 0);
        return answer(OK, d);
    }
    case 0x44: {
        // The length tells two requests apart: six bytes read one tag, any other length opens a
        // registration.
        if (c.size() == 6) {  // one tag of a registration, in blocks
            const uint8_t error = storage.registrationTag(c, block);
            return error ? answer(error) : answer(OK, block);
        }
        return answer(storage.openRegistration(c));
    }
    case 0x45: {  // a document by number (4 bytes, low first): its type and the size of its TLVs
        if (c.size() != 6) return answer(INCORRECT_DATA);
        const int number = c[2] | c[3] << 8 | c[4] << 16 | c[5] << 24;
        for (const Document& d : documents) {
            if (d.number != number) continue;
            // Hands the TLVs to the storage part, from which the 46h requests then read block by
            // block. This request must therefore come before them.
            storage.openDocument(d.tlv);
            return answer(OK, Bytes{static_cast<uint8_t>(d.type), 0, static_cast<uint8_t>(d.tlv.size()),
                                    static_cast<uint8_t>(d.tlv.size() >> 8)});
        }
        // Puts an empty document in place of the one opened before, so that 46h does not go on
        // with its data.
        storage.openDocument({});
        return answer(FN_NO_MORE_DATA);
    }
    case 0x46:
        if (interruptedReads > 0) {  // the storage's reading interrupted: register 55 tells it (word 0303h)
            // Returns before a block is taken, so the reading position does not move and the host
            // can ask for the same block again.
            --interruptedReads;
            extraInfoPending = true;
            extraInfo = READ_INTERRUPTED;
            // Removes details that extra-info-2x or a firmware error may have left, since register
            // 55 would report them along with this word.
            std::fill(std::begin(extraDetail), std::end(extraDetail), 0);
            return answer(EXTRA_INFO);
        }
        return storage.nextDocumentBlock(block) ? answer(OK, block) : answer(FN_NO_MORE_DATA);
    case 0x47: return storage.nextRegistrationBlock(block) ? answer(OK, block) : answer(FN_NO_MORE_DATA);
    default: return std::nullopt;
    }
}

// Line printing and reading back what was printed. Runs before the main switch of execute(), and
// nullopt passes the command on. C3h here is a register command, unrelated to the queue's C3h in
// packet().
std::optional<Bytes> Register2x::printCommand(const Bytes& c)
{
    switch (c[0]) {
    case 0x4C:  // a plain line
        printLog.print(PrintLog2x::Line{Bytes(c.begin() + 1, c.end())});
        return answer(OK);
    case 0x87: {  // a formatted line: 00 01 font size spacing brightness 01 01 00 00 00 text
        // The code and eleven parameters; the text after them may be empty.
        if (c.size() < 12) return answer(INCORRECT_DATA);
        PrintLog2x::Line line{Bytes(c.begin() + 12, c.end())};
        line.font = c[3];
        line.doubleHeight = c[4] == 0x01;
        // The low four bits are used, so 13h sets a spacing of 3.
        line.spacing = static_cast<uint8_t>(c[5] & 0x0F);
        line.brightness = static_cast<uint8_t>(c[6] & 0x0F);
        printLog.print(std::move(line));
        return answer(OK);
    }
    case 0x73:  // the end of a service document
        if (mode != 2) return answer(INVALID_MODE);
        printLog.finish();
        return answer(OK);
    case 0xC3: {  // the last document's lines: 03 the first, 02 the next (then 00 00)
        if (c.size() != 4 || (c[1] != 0x03 && c[1] != 0x02)) return answer(INCORRECT_DATA);
        if (mode != 2) return answer(INVALID_MODE);
        if (!printLog.anyDocument()) return answer(NO_REPORTS);
        Bytes line;
        // 03h starts again from the first line and 02h continues, so the position between two
        // calls is kept in printLog.
        return printLog.readLine(c[1] == 0x03, line) ? answer(OK, line) : answer(NO_MORE_DATA);
    }
    default: return std::nullopt;
    }
}

// A6h makes a registration report (document type 1), A7h closes the archive (type 6). Both need
// mode 6 and a closed shift.
Bytes Register2x::storageReport(uint8_t command)
{
    if (mode != 6) return answer(INVALID_MODE);
    if (shiftOpen) return answer(OPENED_SHIFT);
    // Comes before keepDocument(), which takes the storage's tags for the new document. The
    // printed number below is read after it, when documentNumber has already been raised.
    if (command == 0xA6) storage.registrationReport();
    keepDocument(command == 0xA6 ? 1 : 6, 0, 0);
    printDocument({command == 0xA6 ? "REGISTRATION REPORT" : "ARCHIVE CLOSING REPORT",
                   "DOCUMENT " + std::to_string(documentNumber)});
    return startReport(0x26, command);
}

// Two settings commands are answered here because they touch this class's tables and cash;
// everything else is offered to the firmware part, which may decline it.
std::optional<Bytes> Register2x::firmwareCommand(const Bytes& c)
{
    if (c[0] == 0xEC && c.size() == 6 && c[1] == 0x07) {  // a settings field in the configuration update mode
        if (!firmware.updateMode()) return answer(INVALID_MODE);
        // The row has two bytes, high first: 01h 02h is row 258.
        const Tables2x::Address a{c[2], c[3] << 8 | c[4], c[5]};
        const auto value = tables.read(a);
        return value ? answer(OK, *value) : answer(tables.missing(a));
    }
    if (c[0] == 0xEC && c.size() == 12 && c[1] == 0x06 && c[2] == 10 && c[3] == 0 && c[4] == 0) {  // the cash written back
        if (!firmware.updateMode()) return answer(INVALID_MODE);
        // Seven packed bytes, the same width in which register 10 gives the cash out, so a value
        // read there can be sent back unchanged.
        const int64_t sum = fromBcd(c, 5, 7);
        if (sum < 0) return answer(INVALID_SUM);
        cashSum = sum;
        return answer(OK);
    }
    auto outcome = firmware.command(c, mode);
    if (!outcome) return std::nullopt;
    if (outcome->error == EXTRA_INFO) {
        extraInfoPending = true;
        extraInfo = outcome->extraWord;
        // Always fills four bytes, with zeros after a short detail, so nothing of an earlier error
        // is left for register 55.
        for (size_t i = 0; i < 4; ++i) extraDetail[i] = i < outcome->extraDetail.size() ? outcome->extraDetail[i] : 0;
    }
    return answer(outcome->error, outcome->data);
}

// C1h starts a barcode and C2h continues it. Bit 80h of the second byte says that more data
// follows; the barcode counts as printed when a part arrives without it.
Bytes Register2x::barcode(const Bytes& c)
{
    if (noBarcodes) return answer(NOT_SUPPORTED);
    auto data = [](const Bytes& block, size_t from) {
        // The blocks have a fixed size and are filled up with zeros, which are cut off at the end;
        // zeros inside the data stay. std::min keeps the start within a short block.
        Bytes d(block.begin() + static_cast<long>(std::min(from, block.size())), block.end());
        while (!d.empty() && d.back() == 0) d.pop_back();
        return d;
    };
    if (c[0] == 0xC1) {  // 115 bytes: flags, alignment, scale, version (2, LE), kind, 01h/00h, correction, 0, columns, …, data
        // 15 bytes of parameters and 100 of data.
        if (c.size() != 115 || (c[6] & 0x0F) < 1 || (c[6] & 0x0F) > 2) return answer(INCORRECT_DATA);
        Barcode b;
        b.kind = (c[1] & 0x01) ? 1 : 0;
        b.overlay = c[1] & 0x10;
        b.alignment = c[2];
        b.scale = c[3];
        b.version = c[4] | c[5] << 8;
        b.correction = c[8];
        b.columns = c[10];
        b.data = data(Bytes(c.begin() + 15, c.end()), 0);
        // Removing the oldest first leaves the newest at back(), which is where a C2h part is
        // added.
        if (barcodes.size() >= 1000) barcodes.erase(barcodes.begin());  // the last thousand are kept
        barcodes.push_back(b);
        barcodeOpen = c[1] & 0x80;
        if (!barcodeOpen) {
            ++printed;
            printLog.note("barcode", std::string(b.data.begin(), b.data.end()), b.kind ? "pdf417" : "qr");
        }
        return answer(OK);
    }
    // C2: 80h when more follows, else 00h, then 100 data bytes
    if (c.size() != 102 || !barcodeOpen || barcodes.empty()) return answer(INCORRECT_DATA);
    const Bytes more = data(c, 2);
    // Tested before the insert, so a part that is too long leaves the barcode as it was and still
    // open.
    if (barcodes.back().data.size() + more.size() > 65536) return answer(INCORRECT_DATA);
    barcodes.back().data.insert(barcodes.back().data.end(), more.begin(), more.end());
    barcodeOpen = c[1] & 0x80;
    if (!barcodeOpen) {
        ++printed;
        printLog.note("barcode", std::string(barcodes.back().data.begin(), barcodes.back().data.end()),
                      barcodes.back().kind ? "pdf417" : "qr");
    }
    return answer(OK);
}

// Lists barcodes as received, including one whose last part has not yet come.
std::string Register2x::barcodesJson() const
{
    JsonWriter j;
    j.beginArray();
    for (const Barcode& b : barcodes) {
        j.beginObject().key("type").value(b.kind ? "pdf417" : "qr").key("text").value(std::string(b.data.begin(), b.data.end()));
        j.key("alignment").value(b.alignment).key("scale").value(b.scale).key("version").value(b.version);
        j.key("correction").value(b.correction).key("columns").value(b.columns).key("overlay").value(b.overlay).endObject();
    }
    return j.endArray().text();
}

// Ends whatever was in progress. The shift, the documents and the closed receipts survive; the
// cash, pictures, tables and templates are lost only when a new image was installed.
Bytes Register2x::restart()
{
    ++restarts;
    if (firmware.restarted()) {  // a new image starts from the factory's data: the host restores its own
        ++imagesInstalled;
        cashSum = 0;
        pictures.clear();
        tables.reset();
        templates.blank();
    }
    mode = submode = 0;
    // A report that was still printing ends here, otherwise the register would stay busy after the
    // restart.
    printingPolls = 0;
    receipt = Receipt{};
    // Results of earlier tasks go, but packet() stores this command's own answer after the return,
    // so the host can still fetch it.
    results.clear();
    return answer(OK);
}

Bytes Register2x::fiscalDocument(const Bytes& c) const
{
    // A4 40 number (4 bytes, little-endian): type, ticket, YY MM DD hh mm, number, fiscal sign, then its data
    if (c.size() != 6) return answer(INCORRECT_DATA);
    // Low byte first, as in storageData(): 2C 01 00 00 asks for document 300.
    const int number = c[2] | c[3] << 8 | c[4] << 16 | c[5] << 24;
    for (const Document& d : documents) {
        if (d.number != number) continue;
        std::tm tm{};
        gmtime_r(&d.when, &tm);
        Bytes data{static_cast<uint8_t>(d.type), 0x00, static_cast<uint8_t>(tm.tm_year % 100),
                   static_cast<uint8_t>(tm.tm_mon + 1), static_cast<uint8_t>(tm.tm_mday),
                   static_cast<uint8_t>(tm.tm_hour), static_cast<uint8_t>(tm.tm_min)};
        auto little = [&data](uint64_t v, int size) {
            for (int i = 0; i < size; ++i) data.push_back(static_cast<uint8_t>(v >> (8 * i)));
        };
        little(static_cast<uint32_t>(d.number), 4);
        little(d.sign(), 4);  // the fiscal sign
        // The tail depends on the type: a receipt ends with its settlement and a 5-byte total, any
        // other document with its 2-byte shift number.
        if (d.type == 3) {
            data.push_back(static_cast<uint8_t>(d.settlement));
            little(static_cast<uint64_t>(d.total), 5);
        } else {
            little(static_cast<uint32_t>(d.shift), 2);
        }
        return answer(OK, data);
    }
    return answer(NO_DOCUMENT);
}

// Runs one command, which must hold at least its code. The order matters: armed errors come before
// everything, then the queries that work during printing, then the busy check, and after it the
// commands that may change state.
Bytes Register2x::execute(const Bytes& c)
{
    const uint8_t code = c[0];
    if (aimedCount > 0 && code == aimedCommand && (aimedSecond < 0 || (c.size() > 1 && c[1] == aimedSecond))) {
        // refused with the error set on the control port
        --aimedCount;
        // An armed EEh makes register 55 show the details set by extra-info-2x; any other armed
        // code hides them.
        extraInfoPending = aimedError == EXTRA_INFO;
        return answer(aimedError);
    }
    if (code == 0x3F) return status();
    if (code == 0x45) {
        // The printer flags are held back while a report prints and appear with the first query
        // after it.
        const Bytes a{0x55, modeByte(), static_cast<uint8_t>(printingPolls > 0 ? 0x00 : printerFlags)};
        // Lowered after the answer is built, so even a report with no added delay is seen printing
        // once.
        if (printingPolls > 0) --printingPolls;
        return a;
    }
    if (code == 0xA5) return info();
    if (code == 0x91) return c.size() < 4 ? answer(INCORRECT_DATA) : registerRead(c[1], c[2], c[3]);
    // Everything below is refused until the host has polled the mode often enough. Status, mode,
    // information and register reads are above and still work.
    if (printingPolls > 0) return answer(BUSY);
    if (code == 0xDA) {  // tunnel data from the host
        // The tunnel's answers are just gathered here; packet() sends them behind this command's
        // result when a task is waiting.
        for (const Bytes& m : tunnel.received(Bytes(c.begin() + 1, c.end()))) tunnelOut.insert(tunnelOut.end(), m.begin(), m.end());
        return answer(OK);
    }
    if (auto printedLine = printCommand(c)) return *printedLine;
    if (auto updating = firmwareCommand(c)) return *updating;
    switch (code) {
    case 0x47:  // the plain beep
    case 0x88: {  // a tone: the divisor's two's complement (2 bytes, high first), the duration in 10 ms
        if (code == 0x88 && c.size() != 4) return answer(INCORRECT_DATA);
        Beep b;
        if (code == 0x88) {
            // The bytes FC 18 are 64536, so the divisor is 1000 and the frequency (921600 + 500) /
            // 1000 = 922. A last byte of 20 means 200 ms.
            const int divisor = 65536 - (c[1] << 8 | c[2]);
            // Two zero bytes give 65536, which is refused here.
            if (divisor <= 0 || divisor >= 65536) return answer(INCORRECT_DATA);
            b.frequency = (921600 + divisor / 2) / divisor;
            b.ms = c[3] * 10;
        }
        if (beeps.size() >= 1000) beeps.erase(beeps.begin());
        beeps.push_back(b);
        return answer(OK);
    }
    case 0xC1:
    case 0xC2:
        return barcode(c);
    case 0x51: {  // template parts
        Bytes part;
        const uint8_t error = templates.command(c, part);
        // A part filled in before an error is dropped, so a failed command carries no data.
        return answer(error, error ? Bytes{} : part);
    }
    case 0xEF: {  // EF 08 type code: the product code (tag 1162) of a marking code
        if (c.size() < 3 || c[1] != 0x08 || (c[2] != 0x01 && c[2] != 0x11 && c[2] != 0x21)) return answer(INCORRECT_DATA);
        if (c.size() == 3) return answer(INCORRECT_DATA);  // no code
        Bytes product{0x00, 0x05};
        // Up to 14 bytes of the code are taken; a shorter one is used whole.
        product.insert(product.end(), c.begin() + 3, c.begin() + static_cast<long>(std::min<size_t>(c.size(), 3 + 14)));
        return answer(OK, product);
    }
    case 0xE8: return answer(storage.writeTag(c));
    case 0xA6:
    case 0xA7:
        return storageReport(code);
    case 0xCE:  // restart: 41h asked by the user, 00h after flashing
        if (c.size() != 2 || (c[1] != 0x41 && c[1] != 0x00)) return answer(INCORRECT_DATA);
        return restart();
    case 0x48:  // leave the mode
        // A receipt must be closed or cancelled before the mode can change, because receipt
        // commands are accepted in mode 1 alone.
        if (receipt.type) return answer(OPENED_RECEIPT);
        mode = submode = 0;
        return answer(OK);
    case 0x56: {  // enter a mode with the user password
        if (c.size() < 6 || c[1] > 7) return answer(INCORRECT_DATA);
        // A mode is entered from mode 0, so the host has to leave the current one first.
        if (mode != 0) return answer(INVALID_MODE);
        // Four packed bytes, eight digits. The check starts once user-password has set a password;
        // until then any value is accepted.
        if (checkUserPassword && fromBcd(c, 2, 4) != userPassword) return answer(INVALID_PASSWORD);
        mode = c[1];
        return answer(OK);
    }
    case 0x9A:  // open the shift
        if (mode != 1) return answer(INVALID_MODE);
        if (shiftOpen) return answer(OPENED_SHIFT);
        // Set before keepDocument(), which reads it to give the opening report the new shift's
        // number.
        shiftOpen = true;
        shiftOpened = std::time(nullptr);
        keepDocument(2, 0, 0);
        printDocument({"SHIFT OPENING REPORT", "SHIFT " + std::to_string(lastClosedShift + 1)});
        return startReport(0x71, code);
    case 0x5A:  // closing-shift report
        if (mode != 3) return answer(INVALID_MODE);
        if (!shiftOpen) return answer(CLOSED_SHIFT);
        // Must come before the flag and the counter change. With lastClosedShift at 4 the document
        // gets shift 5; were the flag cleared first, it would get 4.
        keepDocument(5, 0, 0);
        shiftOpen = false;
        ++lastClosedShift;
        // Receipts are numbered from 1 again in the next shift.
        receiptNumber = 0;
        printDocument({"SHIFT CLOSING REPORT", "SHIFT " + std::to_string(lastClosedShift)});
        return startReport(0x23, code);
    case 0x67:  // reports that leave the shift as it is
        if (mode != 2) return answer(INVALID_MODE);
        printDocument({"REPORT " + std::to_string(c.size() > 1 ? c[1] : 0)});
        return startReport(0x22, code);
    case 0x49:
    case 0x4F:
        return cash(code == 0x49, c);
    case 0x9D: {  // a unit's version 3.1 and build; the application (unit 145) counts the images installed
        Bytes version{0x03, 0x01, 0x00, 0x00};
        // After two installed images the application reports 4723, packed as 47 23, so the host
        // can see that its update took effect; other units stay at 4721.
        toBcd(c.size() > 1 && c[1] == APPLICATION_UNIT ? 4721 + imagesInstalled : 4721, 2, version);
        return answer(OK, version);
    }
    case 0xA4:
        // Subcommand 40h returns a document's summary and is taken before the storage's own
        // subcommands.
        if (c.size() > 1 && c[1] == 0x40) return fiscalDocument(c);
        if (auto data = storageData(c)) return *data;
        return answer(OK, Bytes(32, 0));
    case 0xAB: {  // print a fiscal document: its number in 5 packed bytes
        if (mode != 6) return answer(INVALID_MODE);
        // A wrong length or a bad digit becomes -1, which no document has, and so ends as
        // NO_DOCUMENT.
        const int64_t number = c.size() == 6 ? fromBcd(c, 1, 5) : -1;
        for (const Document& d : documents)
            if (d.number == number) return startReport(0x26, code);
        return answer(NO_DOCUMENT);
    }
    case 0x46:
    case 0x50:
    case 0x6B:
        return tableCommand(c);
    case 0x6C:  // print the cliche
        ++printed;
        return answer(OK);
    default:
        // Empty bytes mean that this is no picture command; receiptCommand() comes last and
        // answers "not supported" to what it does not know either.
        if (Bytes a = pictureCommand(c); !a.empty()) return a;
        return receiptCommand(c);
    }
}

Bytes Register2x::tableCommand(const Bytes& c)
{
    if (c[0] == 0x6B) {  // settings reset
        // The reset needs mode 0, unlike a write, which needs mode 4. A read works in any mode.
        if (mode != 0) return answer(INVALID_MODE);
        tables.reset();
        return answer(OK);
    }
    // 46 / 50, table, row (2 bytes, high first), field[, the new bytes]
    if (c.size() < 5 || (c[0] == 0x46 && c.size() != 5)) return answer(INCORRECT_DATA);
    const Tables2x::Address a{c[1], c[2] << 8 | c[3], c[4]};
    // The field is read for a write too, so that a missing table, row or field gets its own error
    // before the mode is checked.
    const auto value = tables.read(a);
    if (!value) return answer(tables.missing(a));
    if (c[0] == 0x46) return answer(OK, *value);
    if (mode != 4) return answer(INVALID_MODE);
    return answer(tables.write(a, Bytes(c.begin() + 5, c.end())) ? OK : INCORRECT_DATA);
}

// Picture storage, and for one model the line buffer. Changing the stored pictures needs mode 4;
// reading and printing do not.
Bytes Register2x::pictureCommand(const Bytes& c)
{
    // Picture numbers are one packed byte, 0 to 99; anything else gives -1.
    auto picture = [&](size_t at) { return static_cast<int>(fromBcd(c, at, 1)); };
    switch (c[0]) {
    case 0x8C: {  // memory status: free bytes (2, high first), count, a picture open
        // Two bytes cannot hold more than 65535, so a larger free space is shown as FFFFh. The
        // extended status below gives it in four bytes.
        const size_t free = std::min<size_t>(pictures.freeBytes(), 0xFFFF);
        return answer(OK, Bytes{static_cast<uint8_t>(free >> 8), static_cast<uint8_t>(free),
                                static_cast<uint8_t>(pictures.count()), pictures.pictureOpen()});
    }
    case 0x7D: {  // extended status: free bytes (4, high first), count
        if (c.size() != 2 || c[1] != 0x02) return answer(INCORRECT_DATA);
        const size_t free = pictures.freeBytes();
        return answer(OK, Bytes{static_cast<uint8_t>(free >> 24), static_cast<uint8_t>(free >> 16),
                                static_cast<uint8_t>(free >> 8), static_cast<uint8_t>(free),
                                static_cast<uint8_t>(pictures.count())});
    }
    case 0x8B:  // a line of the picture being stored
        if (mode != 4) return answer(INVALID_MODE);
        return answer(pictures.addLine(Bytes(c.begin() + 1, c.end())));
    case 0x9E: {
        const auto n = pictures.close();
        return n ? answer(OK, bcd(*n, 1)) : answer(INCORRECT_DATA);
    }
    case 0x90: {  // choose a picture for reading: bytes a line, lines (2, high first), not closed
        // the number packed (as the picture queries send it), or binary where it is no packed number
        const int n = c.size() == 2 ? (picture(1) >= 0 ? picture(1) : c[1]) : -1;
        const auto* p = n >= 0 ? pictures.select(n) : nullptr;
        if (!p) return answer(PICTURE_NOT_FOUND);
        return answer(OK, Bytes{static_cast<uint8_t>(p->width), static_cast<uint8_t>(p->height() >> 8),
                                static_cast<uint8_t>(p->height()), 0x00});
    }
    case 0x86: {
        const auto line = pictures.nextLine();
        return line ? answer(OK, *line) : answer(NO_MORE_DATA);
    }
    case 0x7E: {  // a line into the line buffer: slot, the line (model 76)
        if (model != LINE_BUFFER_MODEL) return answer(NOT_SUPPORTED);
        if (c.size() < 3) return answer(INCORRECT_DATA);
        // The buffer grows up to the slot asked for; slots skipped on the way are empty lines.
        if (lineBuffer.size() <= c[1]) lineBuffer.resize(static_cast<size_t>(c[1]) + 1);
        lineBuffer[c[1]].assign(c.begin() + 2, c.end());
        size_t bytes = 0;
        for (const Bytes& line : lineBuffer) bytes += line.size();
        // Counted after the new line is in place, so replacing a line does not count its old
        // bytes. Going over the limit empties the whole buffer, and the host has to send all lines
        // again.
        if (bytes > LINE_BUFFER_BYTES) {
            lineBuffer.clear();
            return answer(NO_MEMORY);
        }
        return answer(OK);
    }
    case 0x7F: {  // print the buffered lines first-last: first, last, alignment 1-3, 01h
        if (model != LINE_BUFFER_MODEL) return answer(NOT_SUPPORTED);
        // The range must lie inside the buffer; after printing the buffer is empty, so the same
        // request sent twice fails here.
        if (c.size() != 5 || c[2] < c[1] || c[2] >= lineBuffer.size() || c[3] < 1 || c[3] > 3) return answer(INCORRECT_DATA);
        ++printed;
        printLog.note("picture", "buffered lines " + std::to_string(c[1]) + "-" + std::to_string(c[2]) + " alignment " +
                                     std::to_string(c[3]));
        lineBuffer.clear();
        return answer(OK);
    }
    case 0x8A:  // delete them all
        if (mode != 4) return answer(INVALID_MODE);
        pictures.clear();
        return answer(OK);
    case 0x8D:  // print one: 01, number, offset (2)
        if (c.size() != 5) return answer(INCORRECT_DATA);
        if (!pictures.find(picture(2))) return answer(PICTURE_NOT_FOUND);
        ++printed;
        printLog.note("picture", "picture " + std::to_string(picture(2)));
        return answer(OK);
    case 0x8E:  // print a line: 01, repeat (2), offset (2), the line
        if (c.size() < 7) return answer(INCORRECT_DATA);
        ++printed;
        printLog.note("picture", "line x" + std::to_string(c[2] << 8 | c[3]));
        return answer(OK);
    default:
        return {};
    }
}

// Cash put in (49h) or taken out (4Fh) outside a receipt. The mode, shift and receipt are checked
// before the sum, so a state error wins over a bad amount.
Bytes Register2x::cash(bool income, const Bytes& c)
{
    if (mode != 1) return answer(INVALID_MODE);
    if (!shiftOpen) return answer(CLOSED_SHIFT);
    if (receipt.type) return answer(OPENED_RECEIPT);
    if (shiftExpired()) return answer(SHIFT_EXPIRED);
    const int64_t sum = fromBcd(c, 2, 5);
    if (c.size() != 7 || sum < 0 || sum > MONEY_LIMIT) return answer(INVALID_SUM);
    // Keeps the drawer from going below zero.
    if (!income && sum > cashSum) return answer(NO_CASH);
    cashSum += income ? sum : -sum;
    // The operation uses up a document number but records no Document, so asking for that number
    // later gives NO_DOCUMENT.
    ++documentNumber;
    return answer(OK);
}

// Accepts a command in three steps: a known code, mode 1, then an open receipt for all but the
// opening itself. An unknown code is therefore "not supported" in every mode.
Bytes Register2x::receiptCommand(const Bytes& c)
{
    const uint8_t code = c[0];
    if (code != 0x92 && code != 0xEA && code != 0xEB && code != 0xE6 && code != 0x43 && code != 0xB8 &&
        code != 0x99 && code != 0x4A && code != 0x59)
        return answer(NOT_SUPPORTED);
    if (mode != 1) return answer(INVALID_MODE);
    if (code == 0x92) return openReceipt(c);
    if (!receipt.type) return answer(CLOSED_RECEIPT);
    switch (code) {
    case 0xEA:  // begin a position (its tags would follow)
        return answer(OK);
    case 0xB8: {  // a receipt tax: 00 00 tax number, sum(5)
        const int64_t number = c.size() == 9 ? fromBcd(c, 3, 1) : -1;
        const int64_t sum = c.size() == 9 ? fromBcd(c, 4, 5) : -1;
        if (number < 1 || number > 6) return answer(INCORRECT_DATA);
        if (sum < 0 || sum > MONEY_LIMIT) return answer(INVALID_SUM);
        // A second tax for the same number replaces the first one.
        receipt.receiptTaxes[static_cast<int>(number)] = sum;
        return answer(OK);
    }
    case 0xEB:
    case 0xE6:
        return position(c);
    case 0x43: {  // discount on the receipt: 00 00 01 00 sum(5)
        const int64_t sum = c.size() == 10 ? fromBcd(c, 5, 5) : -1;
        if (sum < 0) return answer(INVALID_SUM);
        // Compared with what is left after earlier discounts: on 1000 with 300 already taken off,
        // another 800 is refused. Once a payment is made the total must not move, so no discount
        // is taken then.
        if (sum > receipt.total() || !receipt.payments.empty()) return answer(INVALID_DISCOUNT);
        receipt.discount += sum;
        return answer(OK);
    }
    case 0x99: return pay(c);
    case 0x4A: return closeReceipt(c);
    default:  // 0x59: cancel
        // The receipt's number is not given back, and no fiscal document is made.
        receipt = Receipt{};
        printDocument({"RECEIPT CANCELLED"});
        return answer(OK);
    }
}

// An expired shift blocks new receipts, but its closing in mode 3 is not blocked.
Bytes Register2x::openReceipt(const Bytes& c)
{
    if (c.size() != 3) return answer(INCORRECT_DATA);
    if (!shiftOpen) return answer(CLOSED_SHIFT);
    if (receipt.type) return answer(OPENED_RECEIPT);
    if (shiftExpired()) return answer(SHIFT_EXPIRED);
    const int type = c[2];
    // Leaves 1, 2, 4, 5 and 7 to 10.
    if (type < 1 || type > 10 || type == 3 || type == 6) return answer(INVALID_RECEIPT_TYPE);
    receipt = Receipt{};
    receipt.type = type;
    // Raised after all checks, so a refused opening uses up no number.
    receipt.number = ++receiptNumber;
    return answer(OK);
}

// Adds one position from either of two layouts, after checks they share. Nothing is stored until
// all of them pass.
Bytes Register2x::position(const Bytes& c)
{
    // Payments were checked against the total, so it must not grow after the first one.
    if (!receipt.payments.empty()) return answer(PAYMENTS_STARTED);
    Position p;
    if (c[0] == 0xEB) {  // tagged: price(7) at 2, quantity(5) at 9, sum(7) at 14, then the name from 42
        if (c.size() < 42) return answer(INCORRECT_DATA);
        p.price = fromBcd(c, 2, 7);
        p.quantity = fromBcd(c, 9, 5);
        p.sum = fromBcd(c, 14, 7);
        // A field with bad digits reads as -1 and becomes 0, which means no tax; a number above 6
        // is refused further down.
        p.taxNumber = static_cast<int>(std::max<int64_t>(0, fromBcd(c, 21, 1)));
        p.taxSum = fromBcd(c, 22, 7);
        p.name.assign(c.begin() + 42, c.end());
    } else {  // single: name(64) at 2, price(6) at 66, quantity(5) at 72, sign and difference(6) at 78
        if (c.size() != 104) return answer(INCORRECT_DATA);
        p.price = fromBcd(c, 66, 6);
        p.quantity = fromBcd(c, 72, 5);
        const int64_t difference = fromBcd(c, 79, 6);
        if (p.price < 0 || p.quantity < 0 || difference < 0) return answer(INVALID_SUM);
        // The quantity is in thousandths, and the 500 rounds half up: 9999 * 1500 gives 14998.5
        // and becomes 14999.
        const int64_t base = (p.price * p.quantity + 500) / 1000;
        // 01h takes the difference off the sum; any other sign byte adds it.
        p.sum = c[78] == 0x01 ? base - difference : base + difference;
        // The name field has 64 bytes and is filled up with zeros, which are removed here.
        p.name.assign(c.begin() + 2, c.begin() + 66);
        while (!p.name.empty() && p.name.back() == 0) p.name.pop_back();
        p.taxNumber = static_cast<int>(std::max<int64_t>(0, fromBcd(c, 85, 1)));
    }
    if (p.taxNumber > 6 || p.taxSum < 0 || p.taxSum > MONEY_LIMIT) return answer(INVALID_SUM);
    // A tax sum of zero counts as not sent and is worked out from the tax number; the host's own
    // non-zero sum is kept.
    if (p.taxSum == 0) p.taxSum = includedTax(p.taxNumber, p.sum);
    if (p.quantity <= 0 || p.quantity > QUANTITY_LIMIT) return answer(INVALID_QUANTITY);
    if (p.price < 0 || p.price > MONEY_LIMIT || p.sum < 0 || p.sum > MONEY_LIMIT) return answer(INVALID_SUM);
    // Adding the discount back gives the sum of the positions before it, and this is what the
    // limit applies to.
    if (receipt.total() + receipt.discount + p.sum > MONEY_LIMIT) return answer(INVALID_SUM);
    receipt.positions.push_back(p);
    return answer(OK);
}

// Records a payment, or part of one, without closing the receipt. Payments of one type add up.
Bytes Register2x::pay(const Bytes& c)
{
    // 00 type+1 sum(5): answers the rest to pay and the change, 5 bytes each
    const int64_t type = c.size() == 8 ? fromBcd(c, 2, 1) : -1;
    const int64_t sum = c.size() == 8 ? fromBcd(c, 3, 5) : -1;
    if (type < 1 || type > 10) return answer(INCORRECT_DATA);
    if (sum <= 0 || sum > MONEY_LIMIT) return answer(INVALID_SUM);
    const int64_t rest = receipt.total() - receipt.paid();
    // Nothing is left to pay, so a further payment of any type is refused.
    if (rest <= 0) return answer(PAYMENTS_OVERFLOW);
    if (type != 1 && sum > rest) return answer(NONCASH_TOO_MUCH);  // only cash gives change
    receipt.payments[static_cast<int>(type)] += sum;
    // With 1000 to pay, 1500 in cash leaves -500: the rest is answered as 0 and the change as 500.
    const int64_t left = receipt.total() - receipt.paid();
    Bytes d = bcd(left > 0 ? left : 0, 5);
    toBcd(left < 0 ? -left : 0, 5, d);
    return answer(OK, d);
}

// Finishes the receipt in a fixed order: payment, cash check, cash, fiscal document, print, then
// the list of closed receipts. Everything that can refuse comes before the first change.
Bytes Register2x::closeReceipt(const Bytes& c)
{
    // 00 type+1 and five zeros: the rest still to pay is paid with that type
    const int64_t type = c.size() == 8 ? fromBcd(c, 2, 1) : -1;
    if (type < 1 || type > 10) return answer(INCORRECT_DATA);
    // Works on a copy, so a refusal for lack of cash leaves the open receipt without the added
    // payment.
    Receipt r = receipt;
    const int64_t rest = r.total() - r.paid();
    if (rest > 0) r.payments[static_cast<int>(type)] += rest;
    // Cash payments less the change. For a total of 1000 paid with 1500 in cash it is 1500 - 500 =
    // 1000; with 400 by another type and 600 in cash it is 600.
    const int64_t cashIn = (r.payments.count(1) ? r.payments.at(1) : 0) - (r.paid() - r.total());
    const bool outgoing = r.type == 2 || r.type == 4;  // a sell return, a buy: cash leaves the drawer
    if (outgoing && cashIn > cashSum) return answer(NO_CASH);
    if (memory.rebootsBeforeClose()) {  // the power goes: the receipt is lost with it
        // Returns before the cash and the documents are touched, so no trace of the sale is left
        // in them.
        rebooting = true;
        return answer(OK);
    }
    cashSum += outgoing ? -cashIn : cashIn;
    // Receipt types without an entry are recorded with settlement 0.
    static const std::map<int, int> settlement{{1, 1}, {2, 2}, {4, 3}, {5, 4}};
    keepDocument(3, settlement.count(r.type) ? settlement.at(r.type) : 0, r.total(), &r);
    // Valid only after keepDocument(), which has just raised the number.
    r.document = documentNumber;
    std::vector<std::string> lines;
    // Kopecks as text with two digits after the point: 1205 becomes 12.05.
    auto money = [](int64_t k) { return std::to_string(k / 100) + "." + (k % 100 < 10 ? "0" : "") + std::to_string(k % 100); };
    for (const Position& p : r.positions)
        lines.push_back(std::string(p.name.begin(), p.name.end()) + " " + std::to_string(p.quantity / 1000) + " X " +
                        money(p.price) + " = " + money(p.sum));
    lines.push_back("TOTAL " + money(r.total()));
    lines.push_back("DOCUMENT " + std::to_string(r.document));
    printDocument(lines);
    // Register 61 reads its taxes from the last entry here once the open receipt is gone.
    closed.push_back(r);
    receipt = Receipt{};
    rebooting = memory.rebootsAfterClose();  // made and printed; its answer never goes
    return answer(OK);
}

// Lists closed receipts, oldest first, with amounts left in kopecks and quantities in thousandths.
// Names are turned from CP866 into UTF-8 for the JSON; payments are keyed by their type as text.
std::string Register2x::receiptsJson() const
{
    JsonWriter j;
    j.beginArray();
    for (const Receipt& r : closed) {
        j.beginObject().key("type").value(r.type).key("number").value(r.number).key("document").value(r.document);
        j.key("total").value(r.total()).key("discount").value(r.discount).key("positions").beginArray();
        for (const Position& p : r.positions) {
            j.beginObject().key("name").value(Cp866::toUtf8(p.name)).key("price").value(p.price);
            j.key("quantity").value(p.quantity).key("sum").value(p.sum).key("taxNumber").value(p.taxNumber);
            j.key("taxSum").value(p.taxSum).endObject();
        }
        j.endArray().key("payments").beginObject();
        for (const auto& [type, sum] : r.payments) j.key(std::to_string(type)).value(sum);
        j.endObject().endObject();
    }
    return j.endArray().text();
}

// A snapshot for the state-2x verb; a receipt value of 0 means that none is open.
std::string Register2x::stateJson() const
{
    JsonWriter j;
    j.beginObject().key("mode").value(mode).key("shift").value(shiftOpen).key("lastClosedShift").value(lastClosedShift);
    j.key("cash").value(cashSum).key("document").value(documentNumber).key("receipt").value(receipt.type);
    j.key("printed").value(printed).key("restarts").value(restarts);
    return j.endObject().text();
}

// Handles one control command split into words, of which there must be at least one. Unknown verbs
// give nullopt, so the caller can tell them from an error text. Arguments are checked before
// anything is stored.
std::optional<std::string> Register2x::control(const std::vector<std::string>& w)
{
    const std::string& verb = w[0];
    long n = 0;
    if (verb == "clear") {  // the other parts clear their own faults
        // Zero counts are enough to switch these faults off: the codes and delays keep their
        // values but are not used. The passwords and the model are settings and stay.
        lateReports = lateResults = refusals = aimedCount = 0;
        extraInfoPending = false;
        printerFlags = 0;
        storage.clearFaults();
        firmware.clearFaults();
        noBarcodes = false;
        interruptedReads = 0;
        memory.disarm();
        // No answer of its own is given for clear.
        return std::nullopt;
    }
    if (verb == "documents") return listing(memory);
    if (verb == "fault" && w.size() >= 2 && w[1] == "reboot") return arm(memory, w);
    if (verb == "late-reports") {  // each report stays printing for N more mode queries
        if (w.size() != 2 || !number(w[1], 0, 1000, n)) return std::string("ERR usage: late-reports N");
        lateReports = static_cast<int>(n);
        return std::string("OK");
    }
    if (verb == "late-result") {  // late-result MS [COUNT]: added at once, the result unsolicited MS later
        long ms = 0, count = 1;
        if (w.size() < 2 || w.size() > 3 || !number(w[1], 1, 3600000, ms) || (w.size() == 3 && !number(w[2], 1, 1000000, count)))
            return std::string("ERR usage: late-result MS [COUNT]");
        lateMs = static_cast<int>(ms);
        lateResults = static_cast<int>(count);
        return std::string("OK");
    }
    if (verb == "queue-refuse") {  // queue-refuse CODE [COUNT]: the next adds answered B1, B2 or A5
        long code = 0, count = 1;
        if (w.size() < 2 || w.size() > 3 || !fromHexByte(w[1], code) || (code != 0xB1 && code != 0xB2 && code != 0xA5) ||
            (w.size() == 3 && !number(w[2], 1, 1000000, count)))
            return std::string("ERR usage: queue-refuse B1|B2|A5 [COUNT]");
        // Takes effect in packet() before the password check, and is counted down by one for each
        // refused add.
        refusal = static_cast<uint8_t>(code);
        refusals = static_cast<int>(count);
        return std::string("OK");
    }
    if (verb == "expire-shift-2x") {  // the open shift was opened over 24 hours ago
        if (!shiftOpen) return std::string("ERR the shift is closed");
        // The extra minute puts the opening clearly past the strict comparison in shiftExpired().
        shiftOpened = std::time(nullptr) - SHIFT_LENGTH - 60;
        return std::string("OK");
    }
    if (verb == "error-2x") {  // error-2x COMMAND CODE [COUNT]: the command (its first byte or two, hex) refused with CODE
        long code = 0, count = 1;
        Bytes command;
        if (w.size() < 3 || w.size() > 4 || !fromHex(w[1], command) || command.empty() || command.size() > 2 ||
            !fromHexByte(w[2], code) || code == 0 || (w.size() == 4 && !number(w[3], 1, 1000000, count)))
            return std::string("ERR usage: error-2x COMMAND CODE [COUNT]");
        aimedCommand = command[0];
        // With one byte given, -1 makes the fault match any second byte; "A446" refuses just the
        // A4h command with subcommand 46h.
        aimedSecond = command.size() == 2 ? command[1] : -1;
        aimedError = static_cast<uint8_t>(code);
        aimedCount = static_cast<int>(count);
        return std::string("OK");
    }
    if (verb == "extra-info-2x") {  // extra-info-2x WORD [DETAIL]: register 55 after an EEh error (hex)
        Bytes word, detail;
        if (w.size() < 2 || w.size() > 3 || !fromHex(w[1], word) || word.size() != 2 ||
            (w.size() == 3 && (!fromHex(w[2], detail) || detail.size() > 4)))
            return std::string("ERR usage: extra-info-2x WORD [DETAIL]");
        // The word is written high byte first, so "0303" is 0303h. It stays unseen until a command
        // is refused with EEh, for example through error-2x.
        extraInfo = static_cast<uint16_t>(word[0] << 8 | word[1]);
        // A short detail is filled with zeros, since register 55 always answers four bytes.
        detail.resize(4, 0);
        std::copy(detail.begin(), detail.end(), extraDetail);
        return std::string("OK");
    }
    if (verb == "printer-flags") {  // the printer condition flags of the mode answer (1 no paper, 2 no link, ...)
        if (w.size() != 2 || !number(w[1], 0, 255, n)) return std::string("ERR usage: printer-flags N");
        printerFlags = static_cast<uint8_t>(n);
        return std::string("OK");
    }
    if (verb == "user-password") {  // checked on mode entry from now on
        if (w.size() != 2 || !number(w[1], 0, 99999999, n)) return std::string("ERR usage: user-password N");
        userPassword = n;
        checkUserPassword = true;
        return std::string("OK");
    }
    if (verb == "access-password") {
        if (w.size() != 2 || !number(w[1], 0, 99999999, n)) return std::string("ERR usage: access-password N");
        accessPassword = n;
        return std::string("OK");
    }
    // The other parts see the verb first; the p2x forms below are reached when none of them has
    // answered.
    if (auto answered = storage.control(w)) return answered;
    if (auto answered = firmware.control(w)) return answered;
    if (auto answered = templates.control(w)) return answered;
    if (verb == "p2x" && w.size() == 3 && w[1] == "interrupt") {  // the next N document blocks (A4h 46h) interrupted
        if (!number(w[2], 0, 1000000, n)) return std::string("ERR usage: p2x interrupt N");
        // Replaces the count that is still left; 0 switches the interruptions off.
        interruptedReads = static_cast<int>(n);
        return std::string("OK");
    }
    if (verb == "p2x" && w.size() == 2 && w[1] == "no-barcodes") {
        noBarcodes = true;
        return std::string("OK");
    }
    if (verb == "barcodes-2x") return "OK " + barcodesJson();
    if (verb == "beep-2x") {  // the beeps so far: a tone's frequency and length; the plain beep 0 and 0
        JsonWriter j;
        j.beginArray();
        for (const Beep& b : beeps) j.beginObject().key("frequency").value(b.frequency).key("ms").value(b.ms).endObject();
        return "OK " + j.endArray().text();
    }
    if (verb == "model-2x") {  // the model code of the status and the information answers
        if (w.size() != 2 || !number(w[1], 1, 255, n)) return std::string("ERR usage: model-2x CODE");
        model = static_cast<uint8_t>(n);
        return std::string("OK");
    }
    if (verb == "state-2x") return "OK " + stateJson();
    if (verb == "print-2x") return "OK " + printLog.json();
    if (verb == "printed") {  // printed [FROM]
        if (w.size() > 2 || (w.size() == 2 && !number(w[1], 0, 0x7FFFFFFF, n))) return std::string("ERR usage: printed [FROM]");
        // Without an argument the history is asked for from 0.
        return "OK " + printLog.history(w.size() == 2 ? static_cast<uint64_t>(n) : 0);
    }
    if (verb == "storage-2x") return "OK " + storage.json();
    if (verb == "receipts-2x") return "OK " + receiptsJson();
    if (verb == "pictures-2x") return "OK " + pictures.json();
    if (verb == "table-2x") {  // table-2x T R F: the field's bytes in hex
        long t = 0, r = 0, f = 0;
        if (w.size() != 4 || !number(w[1], 0, 255, t) || !number(w[2], 0, 65535, r) || !number(w[3], 0, 255, f))
            return std::string("ERR usage: table-2x TABLE ROW FIELD");
        const auto value = tables.read({static_cast<int>(t), static_cast<int>(r), static_cast<int>(f)});
        return value ? "OK " + toHex(*value) : std::string("ERR no such field");
    }
    return std::nullopt;
}
