/*
 * Emulates the register's command set on top of storage, printer and other part objects. execute()
 * splits a command into fields and finds its handler in a table; what the table lacks is offered
 * to the parts in a fixed order. At most one document is open, in current: a begin command creates
 * it, attributes, positions, total and payments fill it while it is Forming, and the end command
 * commits it, moves counters and cash, prints it and clears current. A printer fault leaves it at
 * Printing, and the repeated end command then only prints. control() answers the text commands
 * that set faults and show state.
 */
#include "FiscalRegister.h"

#include "AnswerTable.h"
#include "Cp866.h"
#include "Decimal.h"
#include "DeviceTime.h"
#include "Fields.h"
#include "FiscalMemoryControl.h"
#include "JsonWriter.h"
#include "ResultCodes.h"
#include "Tlv.h"

#include <cstdlib>
#include <functional>
#include <set>

namespace {

using namespace Result;

constexpr int NON_FISCAL = 20;
// What one document may hold (the storage's limit on positions; attributes alike).
constexpr size_t MAX_POSITIONS = 10000;
constexpr size_t MAX_ATTRIBUTES = 10000;
// counterGroup() gives 1..4 and 9..12 for receipts, so 8 is free and cancelled receipts never mix
// with closed ones.
constexpr int CANCELLED_GROUP = 8;

// An answer without fields: a refusal, or OK from a part that answers codes.
FiscalAnswer refuse(uint16_t code)
{
    return FiscalAnswer::code(code);
}

// Kept apart from answerBytes() by name, so that a braced list has one possible element type.
// FiscalAnswer::fields({}) would be ambiguous between its two overloads.
FiscalAnswer answer(const std::vector<std::string>& fields)
{
    return FiscalAnswer::fields(fields);
}

FiscalAnswer answerBytes(const std::vector<Bytes>& fields)
{
    return FiscalAnswer::fields(fields);
}

std::string money(int64_t kopecks)
{
    return Decimal::format(kopecks, Decimal::MONEY);
}

// Counter group of a receipt code (the shift counters' selector).
int counterGroup(int code)
{
    // Codes 1..4 stay as they are and corrections 12..15 become 9..12, for example 13 - 3 = 10.
    // Groups 5..7 stay unused, and shiftCounters() refuses them.
    return code <= 4 ? code : code - 3;
}

// Receipts that bring cash into the drawer (sell, buy return and their corrections).
bool cashComesIn(int code)
{
    return code == 1 || code == 4 || code == 12 || code == 15;
}

// VAT rate in percent of a device tax code that carries tax; 0 for the others.
int64_t vatRate(int taxCode)
{
    // Codes 5 and 6 reach the default, so registerPosition() computes no tax for them and keeps
    // the sum as sent.
    switch (taxCode) {
    case 1: case 3: return 20;
    case 2: case 4: return 10;
    case 7: case 9: return 5;
    case 8: case 10: return 7;
    case 11: case 12: return 22;
    default: return 0;
    }
}

bool validTaxation(long t)
{
    // Exactly one of six bits must be set: a combination such as 3 (1 and 2 together) is refused,
    // and so is 0.
    return t == 1 || t == 2 || t == 4 || t == 8 || t == 16 || t == 32;
}

// Writes value only when the word is "on" or "off", so a fault switch can be passed in directly
// and survives a mistyped command unchanged.
bool onOff(const std::vector<std::string>& w, size_t i, bool& value)
{
    if (w.size() <= i || (w[i] != "on" && w[i] != "off")) return false;
    value = w[i] == "on";
    return true;
}

// A command of a channel: the channel and the two command bytes.
uint32_t key(uint8_t channel, uint8_t c0, uint8_t c1)
{
    // The channel sits above bit 16 and the command bytes take 8 bits each, so no two commands
    // share a key. Command bytes '4' (34h) and 43h give the lower part 3443h.
    return static_cast<uint32_t>(channel) << 16 | static_cast<uint32_t>(c0) << 8 | c1;
}

} // namespace

FiscalRegister::FiscalRegister()
{
    // Dates the first registration one day (86400 seconds) before the storage's last document, so
    // that it does not come after it.
    registration.registeredAt(storage.lastDocumentTime() - 86400);
}

StorageQueries::View FiscalRegister::view() const
{
    // The document pointer leads into current and is null when no document is open. It stops being
    // valid once current is reset, so a view is built for each query and not kept.
    return StorageQueries::View{storage, registration, shiftTotals, lifeTotals, current ? &*current : nullptr, now(), shiftNumber};
}

std::time_t FiscalRegister::now() const
{
    // The register's clock is the host's clock plus an offset. Setting the time changes only the
    // offset, and the emulated clock keeps running.
    return std::time(nullptr) + clockOffset;
}

std::string FiscalRegister::dateTime(std::time_t t) const
{
    return DeviceTime::text(t);
}

bool FiscalRegister::shiftExpired() const
{
    // The limit is strict: at exactly 86400 seconds the shift is still good, one second later it
    // has expired. The forced fault works only while a shift is open, since a closed one cannot
    // expire.
    return shiftIsOpen && (faults.shiftExpired || now() - shiftOpened > 24 * 3600);
}

// Gives the open document only while it may still change. Null stands for no document, one already
// closed and waiting for its printout, or, with receiptOnly, a document that is not a receipt. The
// pointer leads into current and must not be used after current is reset.
FiscalDocument* FiscalRegister::forming(bool receiptOnly)
{
    if (!current || current->stage != FiscalDocument::Stage::Forming) return nullptr;
    if (receiptOnly && !current->receipt()) return nullptr;
    return &*current;
}

// An empty optional tells the caller that the command is unknown here, which differs from a
// refusal: that is an answer with its own code. Handlers are reached only with fields that could
// be split.
std::optional<FiscalAnswer> FiscalRegister::execute(uint8_t channel, const Bytes& command)
{
    // Boot commands go to the firmware whole, before the length check, because they do not follow
    // the layout of two command bytes and fields.
    if (channel == Channel::BOOT) return firmware.boot(command);
    if (command.size() < 2 || (channel != Channel::FISCAL && channel != Channel::SYSTEM && channel != Channel::MINIPOS))
        return std::nullopt;
    using Handler = std::function<FiscalAnswer(FiscalRegister&, const FieldList&)>;
    // Built once and shared by every FiscalRegister object. The handlers therefore take the
    // register as an argument; a captured this would tie the table to the object that made the
    // first call.
    static const std::map<uint32_t, Handler> handlers = {
        // status, counters and sums
        {key(Channel::FISCAL, '0', '1'), [](FiscalRegister& r, const FieldList&) { return r.status(); }},
        {key(Channel::FISCAL, '0', '2'), [](FiscalRegister& r, const FieldList&) { return answer(r.printer.status()); }},
        {key(Channel::FISCAL, '0', '8'), [](FiscalRegister& r, const FieldList&) {
             return answer({r.dateTime(r.keys.lastAttempt()), r.dateTime(r.keys.lastUpdated())}); }},
        {key(Channel::FISCAL, '1', '1'), [](FiscalRegister& r, const FieldList&) {
             // The count of documents is kept after the shift closes, so it is masked to 0 here
             // while no shift is open.
             return answer({std::to_string(r.shiftNumber), std::to_string(r.storage.lastNumber()), std::to_string(r.receiptNumber),
                            std::to_string(r.shiftIsOpen ? r.documentsInShift : 0)}); }},
        {key(Channel::FISCAL, '1', '2'), [](FiscalRegister& r, const FieldList&) {
             // The last number may have no kept document behind it; its fiscal sign is then
             // answered as 0.
             const FiscalDocument* last = r.storage.find(r.storage.lastNumber());
             return answer({r.dateTime(r.storage.lastDocumentTime()), "0", "0", "0", "0", "0",
                            std::to_string(last ? last->fiscalSign : 0)}); }},
        {key(Channel::FISCAL, '1', '3'), [](FiscalRegister& r, const FieldList&) {
             // Without a receipt the three sums are answered as zeros, not refused, so a host may
             // ask at any moment.
             if (!r.current || !r.current->receipt()) return answer({"0", "0", "0"});
             return answer({money(r.current->sum()), money(r.current->remainder()), money(r.current->change())}); }},
        {key(Channel::FISCAL, '1', '4'), [](FiscalRegister& r, const FieldList& f) { return r.shiftCounters(f); }},
        {key(Channel::FISCAL, '1', '5'), [](FiscalRegister& r, const FieldList& f) { return r.shiftTaxes(f); }},
        {key(Channel::FISCAL, '1', '6'), [](FiscalRegister& r, const FieldList&) { return r.receiptTaxes(); }},
        {key(Channel::FISCAL, '1', '7'), [](FiscalRegister& r, const FieldList&) {
             return answer({r.dateTime(r.shiftIsOpen ? r.shiftOpened : 0)}); }},
        // fiscal storage
        {key(Channel::FISCAL, '4', '0'), [](FiscalRegister& r, const FieldList& f) { return r.fnCommand(0x30, f); }},
        {key(Channel::FISCAL, '4', '1'), [](FiscalRegister& r, const FieldList& f) { return r.fnCommand(0x31, f); }},
        {key(Channel::FISCAL, '4', 0x10), [](FiscalRegister& r, const FieldList& f) { return r.fnCommand(0x10, f); }},
        {key(Channel::FISCAL, '4', 0xD7), [](FiscalRegister& r, const FieldList& f) { return r.fnCommand(0xD7, f); }},
        {key(Channel::FISCAL, '4', 0xD0), [](FiscalRegister& r, const FieldList& f) { return r.fnCommand(0xD0, f); }},
        {key(Channel::FISCAL, '4', 0xD1), [](FiscalRegister& r, const FieldList& f) { return r.fnCommand(0xD1, f); }},
        // key update by the register
        {key(Channel::FISCAL, 'U', 'R'), [](FiscalRegister& r, const FieldList& f) {
             return f.empty() ? r.keys.start() : refuse(INVALID_COMMAND_FORMAT); }},
        {key(Channel::FISCAL, 'U', 'S'), [](FiscalRegister& r, const FieldList& f) {
             std::string report;
             FiscalAnswer a = r.keys.poll(f, r.now(), report);
             if (!report.empty()) r.printer.print("report", report);  // a printer fault loses the printout only
             return a; }},
        {key(Channel::FISCAL, 'U', 'D'), [](FiscalRegister& r, const FieldList& f) {
             // one cancel for both: the key update by the register and the marking code check
             if (!f.empty()) return refuse(INVALID_COMMAND_FORMAT);
             // This entry catches the cancel before partCommand() could pass it to marking alone.
             // The dereference on the next line depends on marking.command() knowing 44h, the code
             // of 'D'.
             r.keys.abort();
             return *r.marking.command(0x44, f, r.shiftIsOpen); }},
        {key(Channel::FISCAL, '4', 0x43), [](FiscalRegister& r, const FieldList& f) { return r.fnCommand(0x43, f); }},
        {key(Channel::FISCAL, '4', 0x44), [](FiscalRegister& r, const FieldList& f) { return r.fnCommand(0x44, f); }},
        // clock and operator
        {key(Channel::FISCAL, 'A', '1'), [](FiscalRegister& r, const FieldList&) { return answer({r.dateTime(r.now())}); }},
        {key(Channel::FISCAL, 'A', '2'), [](FiscalRegister& r, const FieldList& f) {
             // Twelve digits, day first: "311224235900" is 31 December 2024, 23:59:00. The length
             // is checked here because strptime() also accepts shorter numbers and ignores what
             // follows.
             if (f.size() != 1 || f[0].size() != 12) return refuse(INVALID_COMMAND_FORMAT);
             if (r.shiftIsOpen) return refuse(DENIED_IN_OPENED_SHIFT);
             std::tm parts{};
             const std::string t = Fields::text(f[0]);
             if (!strptime(t.c_str(), "%d%m%y%H%M%S", &parts)) return refuse(INVALID_DATE_TIME);
             // Lets mktime() decide whether summer time applies. The zero left by the initializer
             // would mean "no summer time" and could move the result by an hour.
             parts.tm_isdst = -1;
             const std::time_t target = std::mktime(&parts);
             // A clock behind the last document would date the next one earlier than its
             // predecessor, so such a time is refused. The same second is accepted.
             if (target < r.storage.lastDocumentTime()) return refuse(DATE_TIME_LESS_THAN_FS);
             r.clockOffset = static_cast<long>(target - std::time(nullptr));
             return answer({}); }},
        {key(Channel::FISCAL, 'B', '1'), [](FiscalRegister& r, const FieldList& f) {
             if (f.empty() || f[0].empty() || f.size() > 2) return refuse(INVALID_COMMAND_FORMAT);
             r.operatorName = f[0];
             // Without the second field the previous operator's number is cleared, so it cannot be
             // attached to the new name.
             r.operatorVatin = f.size() > 1 ? f[1] : Bytes{};
             r.operatorRegistered = true;
             return answer({}); }},
        // documents
        {key(Channel::FISCAL, 'b', '1'), [](FiscalRegister& r, const FieldList& f) { return r.beginDocument(f); }},
        {key(Channel::FISCAL, 'b', '2'), [](FiscalRegister& r, const FieldList& f) { return r.endDocument(f); }},
        {key(Channel::FISCAL, 'a', '1'), [](FiscalRegister& r, const FieldList&) { return r.cancelDocument(); }},
        {key(Channel::FISCAL, 'a', 'A'), [](FiscalRegister& r, const FieldList& f) { return r.writeAttribute(f); }},
        {key(Channel::FISCAL, 'c', '1'), [](FiscalRegister& r, const FieldList& f) { return r.beginReport(5, f); }},
        {key(Channel::FISCAL, 'c', '2'), [](FiscalRegister& r, const FieldList& f) { return r.endReport(5, f); }},
        {key(Channel::FISCAL, 'c', 'A'), [](FiscalRegister& r, const FieldList& f) { return r.beginReport(6, f); }},
        {key(Channel::FISCAL, 'c', 'B'), [](FiscalRegister& r, const FieldList& f) { return r.endReport(6, f); }},
        // registration, its changes and the closing of the storage's archive
        {key(Channel::FISCAL, 'd', '1'), [](FiscalRegister& r, const FieldList& f) { return r.beginRegistration(f); }},
        {key(Channel::FISCAL, 'd', '2'), [](FiscalRegister& r, const FieldList& f) {
             // One end command serves both registration reports. With no document open, or one of
             // another kind, 7 is passed and endReport() refuses it for the mismatch.
             return r.endReport(r.current && r.current->code == 16 ? 16 : 7, f); }},
        {key(Channel::FISCAL, 'd', 'A'), [](FiscalRegister& r, const FieldList& f) { return r.beginReport(8, f); }},
        {key(Channel::FISCAL, 'd', 'B'), [](FiscalRegister& r, const FieldList& f) { return r.endReport(8, f); }},
        {key(Channel::FISCAL, 'e', '1'), [](FiscalRegister& r, const FieldList& f) { return r.beginReport(11, f); }},
        {key(Channel::FISCAL, 'e', '2'), [](FiscalRegister& r, const FieldList& f) { return r.endReport(11, f); }},
        // receipt positions, total and payments
        {key(Channel::FISCAL, 'b', 'A'), [](FiscalRegister& r, const FieldList& f) { return r.beginPosition(f, false); }},
        {key(Channel::FISCAL, 'b', 'Q'), [](FiscalRegister& r, const FieldList& f) { return r.beginPosition(f, true); }},
        {key(Channel::FISCAL, 'b', 'B'), [](FiscalRegister& r, const FieldList& f) { return r.registerPosition(f, false); }},
        {key(Channel::FISCAL, 'b', 'R'), [](FiscalRegister& r, const FieldList& f) { return r.registerPosition(f, true); }},
        {key(Channel::FISCAL, 'b', 'C'), [](FiscalRegister& r, const FieldList& f) { return r.total(f); }},
        {key(Channel::FISCAL, 'b', 'D'), [](FiscalRegister& r, const FieldList& f) { return r.payment(f); }},
        {key(Channel::FISCAL, 'b', 'E'), [](FiscalRegister& r, const FieldList& f) { return r.positionCode(f); }},
        {key(Channel::FISCAL, 'b', 'S'), [](FiscalRegister& r, const FieldList& f) { return r.salesNotice(f); }},
        // printing
        {key(Channel::FISCAL, 'P', 'A'), [](FiscalRegister& r, const FieldList& f) { return refuse(r.printer.text(f)); }},
        {key(Channel::FISCAL, 'P', 'B'), [](FiscalRegister& r, const FieldList& f) { return refuse(r.printer.picture(f)); }},
        {key(Channel::FISCAL, 'P', 'D'), [](FiscalRegister& r, const FieldList& f) { return refuse(r.printer.qr(f)); }},
        {key(Channel::FISCAL, 'P', 'E'), [](FiscalRegister& r, const FieldList& f) {
             long part = 0;
             if (f.size() != 1 || !Fields::number(f[0], part, 1, 2)) return refuse(INVALID_COMMAND_FORMAT);
             return refuse(r.printer.print("cliche", "part " + std::to_string(part))); }},
        {key(Channel::FISCAL, 'P', 'F'), [](FiscalRegister& r, const FieldList& f) {
             if (f.size() != 1) return refuse(INVALID_COMMAND_FORMAT);
             return refuse(r.printer.print("formatted", Cp866::toUtf8(f[0]))); }},
        // picture memory
        {key(Channel::FISCAL, 'C', '1'), [](FiscalRegister& r, const FieldList& f) { return r.pictures.load(f); }},
        {key(Channel::FISCAL, 'C', '2'), [](FiscalRegister& r, const FieldList& f) { return r.pictures.remove(f); }},
        {key(Channel::FISCAL, 'C', '3'), [](FiscalRegister& r, const FieldList& f) { return r.pictures.read(f); }},
        {key(Channel::FISCAL, 'C', '4'), [](FiscalRegister& r, const FieldList&) { return refuse(r.printer.print("report", "cliche pictures")); }},
        {key(Channel::FISCAL, 'e', '3'), [](FiscalRegister& r, const FieldList& f) {
             if (f.size() != 1) return refuse(INVALID_COMMAND_FORMAT);
             return refuse(r.printer.print("report", "fiscal document " + Fields::text(f[0]))); }},
        {key(Channel::FISCAL, 'e', '4'), [](FiscalRegister& r, const FieldList&) {
             return refuse(r.printer.print("report", "copy of document " + std::to_string(r.storage.lastNumber()))); }},
        {key(Channel::FISCAL, 'e', '5'), [](FiscalRegister& r, const FieldList&) { return refuse(r.printer.print("report", "shift closing reports")); }},
        {key(Channel::FISCAL, 'e', '6'), [](FiscalRegister& r, const FieldList&) { return refuse(r.printer.print("report", "registrations")); }},
        {key(Channel::FISCAL, 'r', 'a'), [](FiscalRegister& r, const FieldList&) { return refuse(r.printer.print("report", "demo")); }},
        {key(Channel::FISCAL, 'r', 'b'), [](FiscalRegister& r, const FieldList&) { return refuse(r.printer.print("report", "device information")); }},
        {key(Channel::FISCAL, 'r', 'c'), [](FiscalRegister& r, const FieldList&) { return refuse(r.printer.print("report", "data operator test")); }},
        {key(Channel::FISCAL, 'R', '1'), [](FiscalRegister& r, const FieldList&) {
             // Begins a reading in steps: the image of the last closed document is made whole and
             // handed to the storage, and the next command takes it piece by piece. The cashier
             // written into it is the operator registered now.
             const FiscalDocument* last = r.storage.lastClosed();
             if (!last) return refuse(FN_NO_MORE_DATA);
             r.storage.startJournal(r.journal.image(*last, Journal::Cashier{r.operatorName, r.operatorVatin}));
             return answer({}); }},
        {key(Channel::FISCAL, 'R', '2'), [](FiscalRegister& r, const FieldList&) {
             return answerBytes({r.storage.nextJournalPiece()}); }},  // an empty piece at the end
        {key(Channel::FISCAL, 'R', '3'), [](FiscalRegister& r, const FieldList&) {
             r.storage.stopJournal();
             return answer({}); }},
        // documents by their identifier (user attribute 100) and back
        {key(Channel::FISCAL, 'R', 'Q'), [](FiscalRegister& r, const FieldList& f) {
             if (f.size() != 1 || f[0].size() != 16) return refuse(INVALID_COMMAND_FORMAT);
             const FiscalDocument* doc = r.storage.findByGuid(f[0]);
             if (!doc) return refuse(RECORD_NOT_FOUND_IN_JOURNAL);
             return answer({std::to_string(doc->number), r.dateTime(doc->time)}); }},
        {key(Channel::FISCAL, 'R', 'R'), [](FiscalRegister& r, const FieldList& f) {
             long number = 0;
             if (f.size() != 1 || !Fields::number(f[0], number, 1, 0x7FFFFFFF)) return refuse(INVALID_COMMAND_FORMAT);
             const FiscalDocument* doc = r.storage.find(static_cast<uint32_t>(number));
             // A document that is not found and one that has no identifier both leave guid empty
             // and get the same refusal.
             const Bytes guid = doc ? FiscalStorage::guidOf(*doc) : Bytes{};
             if (guid.empty()) return refuse(RECORD_NOT_FOUND_IN_JOURNAL);
             return answerBytes({guid, Fields::bytes(r.dateTime(doc->time))}); }},
        {key(Channel::FISCAL, 'R', 'A'), [](FiscalRegister& r, const FieldList& f) {
             if (f.size() != 2) return refuse(INVALID_COMMAND_FORMAT);
             return refuse(r.printer.print("journal-begin", Fields::text(f[1]))); }},
        {key(Channel::FISCAL, 'R', 'B'), [](FiscalRegister& r, const FieldList& f) {
             if (f.size() != 1) return refuse(INVALID_COMMAND_FORMAT);
             return refuse(r.printer.print("journal", Cp866::toUtf8(f[0]))); }},
        {key(Channel::FISCAL, 'R', 'C'), [](FiscalRegister& r, const FieldList& f) {
             if (f.size() != 1) return refuse(INVALID_COMMAND_FORMAT);
             return refuse(r.printer.print("journal-end", Fields::text(f[0]))); }},
        // user scripts and user memory
        {key(Channel::FISCAL, 'Q', '2'), [](FiscalRegister& r, const FieldList& f) { return r.runScript(f); }},
        {key(Channel::FISCAL, 'Q', 'A'), [](FiscalRegister&, const FieldList&) { return answer({"8192"}); }},
        {key(Channel::FISCAL, 'Q', 'B'), [](FiscalRegister& r, const FieldList& f) {
             long at = 0, count = 0;
             // The second limit uses at, which the check before it has just filled, so the order
             // matters. From address 8190 at most 2 bytes may be read.
             if (f.size() != 2 || !Fields::number(f[0], at, 0, 8191) || !Fields::number(f[1], count, 0, 8192 - at)) return refuse(INVALID_COMMAND_FORMAT);
             Bytes out;
             for (long i = 0; i < count; ++i) {
                 auto cell = r.userMemory.find(static_cast<unsigned>(at + i));
                 // Each byte has its own map entry, and an address never written has none: it
                 // reads as 0.
                 out.push_back(cell == r.userMemory.end() || cell->second.empty() ? 0 : cell->second[0]);
             }
             return answerBytes({out}); }},
        {key(Channel::FISCAL, 'Q', 'C'), [](FiscalRegister& r, const FieldList& f) {
             long at = 0;
             if (f.size() != 2 || !Fields::number(f[0], at, 0, 8191) || f[1].size() > static_cast<size_t>(8192 - at)) return refuse(INVALID_COMMAND_FORMAT);
             for (size_t i = 0; i < f[1].size(); ++i) r.userMemory[static_cast<unsigned>(at) + static_cast<unsigned>(i)] = Bytes{f[1][i]};
             return answer({}); }},
        {key(Channel::FISCAL, 'Q', 'D'), [](FiscalRegister& r, const FieldList&) {
             r.settings.commitCells();
             return answer({}); }},
        {key(Channel::FISCAL, 'Q', 'E'), [](FiscalRegister& r, const FieldList& f) {
             long at = 0;
             if (f.size() != 1 || !Fields::number(f[0], at, 0, 1 << 30)) return refuse(INVALID_COMMAND_FORMAT);
             // Numbered strings share the map with the byte cells. Bit 31 keeps them apart, as
             // byte addresses end at 8191 and string numbers at 2^30.
             auto s = r.userMemory.find(0x80000000u | static_cast<unsigned>(at));
             return answerBytes({s == r.userMemory.end() ? Bytes{} : s->second}); }},
        {key(Channel::FISCAL, 'Q', 'F'), [](FiscalRegister& r, const FieldList& f) {
             long at = 0;
             if (f.size() != 2 || !Fields::number(f[0], at, 0, 1 << 30)) return refuse(INVALID_COMMAND_FORMAT);
             r.userMemory[0x80000000u | static_cast<unsigned>(at)] = f[1];
             return answer({}); }},
        // cash drawer, beeper, printer mechanism, service
        {key(Channel::FISCAL, 'q', '1'), [](FiscalRegister& r, const FieldList&) { return answer({r.drawerOpen ? "1" : "0"}); }},
        {key(Channel::FISCAL, 'q', '2'), [](FiscalRegister& r, const FieldList& f) {
             if (f.size() != 2) return refuse(INVALID_COMMAND_FORMAT);
             r.drawerOpen = true;
             ++r.drawerOpenings;
             return answer({}); }},
        {key(Channel::FISCAL, 'q', '3'), [](FiscalRegister&, const FieldList& f) {
             return f.size() == 2 ? answer({}) : refuse(INVALID_COMMAND_FORMAT); }},
        {key(Channel::FISCAL, 'r', '1'), [](FiscalRegister& r, const FieldList&) {
             const std::string n = std::to_string(r.printer.log().next());
             return answer({n, n, std::to_string(r.storage.lastNumber()), std::to_string(r.storage.lastNumber()), n, "0", std::to_string(r.storage.lastNumber())}); }},
        {key(Channel::FISCAL, 'r', 0x88), [](FiscalRegister&, const FieldList&) { return answer({}); }},
        {key(Channel::FISCAL, 'r', 0x80), [](FiscalRegister& r, const FieldList&) {
             r.settings.reset();
             return answer({}); }},
        // system channel: restart and power
        {key(Channel::SYSTEM, '+', '!'), [](FiscalRegister& r, const FieldList& f) {
             if (f.size() > 1) return refuse(INVALID_COMMAND_FORMAT);  // the report flag, left out after flashing
             // A restart drops a report or non-fiscal document that is still being formed. A
             // receipt being formed stays in current, and so does a document waiting for its
             // printout.
             if (r.current && r.current->stage == FiscalDocument::Stage::Forming && !r.current->receipt()) r.current.reset();
             FiscalAnswer a = answer({});
             a.restart = true;
             return a; }},
        {key(Channel::SYSTEM, '+', '"'), [](FiscalRegister&, const FieldList&) { return answer({}); }},
        // Bluetooth pairings: removed one at a time while the host polls (odd: still removing)
        {key(Channel::SYSTEM, '-', '1'), [](FiscalRegister& r, const FieldList& f) {
             if (!f.empty()) return refuse(INVALID_COMMAND_FORMAT);
             r.pairingsRemoving = true;
             return answer({}); }},
        {key(Channel::SYSTEM, '-', '0'), [](FiscalRegister& r, const FieldList& f) {
             if (!f.empty()) return refuse(INVALID_COMMAND_FORMAT);
             // Two pairings answer "1", "1", "0" to three polls. A poll without the removal
             // command before it answers "0" and removes nothing.
             if (!r.pairingsRemoving || r.pairings == 0) {
                 r.pairingsRemoving = false;
                 return answer({"0"});
             }
             --r.pairings;
             return answer({"1"}); }},
    };
    const uint8_t c0 = command[0];
    const uint8_t c1 = command[1];
    auto handler = handlers.find(key(channel, c0, c1));
    FieldList fields;
    // A failed split is only remembered here. The refusal waits until the command proves to be
    // known; otherwise a malformed unknown command would be reported as a format error.
    const bool split = Fields::split(Bytes(command.begin() + 2, command.end()), fields);
    if (handler == handlers.end()) {
        // The parts are asked in a fixed order and the first answer wins. The table comes before
        // them all, so adding an entry there takes that command away from its part.
        if (channel == Channel::SYSTEM && split) {
            if (auto known = firmware.system(c0, c1, fields)) return known;
        }
        if (channel == Channel::FISCAL && c0 == '2' && c1 == '2' && split && fields.empty()) {
            if (auto known = firmware.versions()) return known;
        }
        if (channel == Channel::FISCAL && split) {
            if (auto known = partCommand(c0, c1, fields)) return known;
        }
        if (channel == Channel::FISCAL && c0 == '3') {
            // Only commands 1, 2, 4 and 5 of this group are known, so only for them are bad fields
            // a format error; the rest stay unknown.
            if (!split) return c1 >= '1' && c1 <= '5' && c1 != '3' ? std::optional(refuse(INVALID_COMMAND_FORMAT)) : std::nullopt;
            return registration.command(c0, c1, fields, storage.serial());
        }
        // Whether the settings know the command is asked before the fields are judged, for the
        // same reason: unknown must not turn into refused.
        if (!DeviceSettings::handles(channel, c0, c1)) return std::nullopt;
        if (!split) return refuse(INVALID_COMMAND_FORMAT);
        return settings.command(channel, c0, c1, fields);
    }
    if (!split) return refuse(INVALID_COMMAND_FORMAT);
    return handler->second(*this, fields);
}

std::optional<FiscalAnswer> FiscalRegister::partCommand(uint8_t c0, uint8_t c1, const FieldList& fields)
{
    switch (c0) {
    case '4': {  // the storage's commands: its queries, its side of marking code checks
        // Marking checks are held back until the storage fault has been tested, so a failing
        // storage does not start one. Queries and downloads are looked up before that test, and a
        // fault then takes the place of their answer.
        const bool check = MarkingChecks::isStorageCommand(c1);
        auto known = check ? std::nullopt : queries.command(c1, fields, view());
        if (!check && !known) known = downloads.command(c1, fields, view());
        if (auto fault = storage.fault()) return refuse(*fault);
        if (check) return marking.storageCommand(c1, fields, shiftIsOpen);
        // any other command reaches the storage, which does not know it
        return known ? known : refuse(FN_UNKNOWN_COMMAND);
    }
    case 'U': return marking.command(c1, fields, shiftIsOpen);
    case 'Q': return templates.command(c1, fields);
    case 'S': return counters.command(c1, fields);
    default: return queries.text(c0, c1, fields, view());
    }
}

// Answers five numbers: fatal bits, state, document type, document flags and options. With an
// operator registered and a fresh shift open, the state is 02h + 01h + 04h = 7; once the shift
// expires it becomes 15.
FiscalAnswer FiscalRegister::status() const
{
    unsigned state = 0x02;  // fiscal
    if (operatorRegistered) state |= 0x01;
    if (shiftIsOpen) state |= 0x04;
    if (shiftExpired()) state |= 0x08;
    if (archived) state |= 0x20;  // the storage has left its fiscal mode
    unsigned type = 0;
    unsigned flags = 0;
    unsigned options = 0;
    if (current) {
        // Bit 8 marks a document whose printing was broken off: a sell receipt (code 1) then reads
        // 101h, or 257.
        type = static_cast<unsigned>(current->code) | (interrupted ? 0x100 : 0);
        options = current->electronic ? 1 : 0;
        if (current->stage == FiscalDocument::Stage::Printing) {
            flags = 0x01;  // closed in the fiscal storage, not printed completely
        } else {
            flags = 0x02 | 0x20;  // being formed; attributes may be added
            // Tells the host that positions are still accepted, by the rule that beginPosition()
            // applies. A new receipt has 02h + 20h + 04h = 38, one with a registered total 2Ah =
            // 42, and one paid without a total 22h = 34.
            if (current->receipt() && !current->totalRegistered && current->payments.empty()) flags |= 0x04;
            if (current->totalRegistered) flags |= 0x08;
        }
    }
    return answer({std::to_string(faults.fatal), std::to_string(state), std::to_string(type), std::to_string(flags),
                   std::to_string(options)});
}

FiscalAnswer FiscalRegister::fnCommand(uint8_t command, const FieldList& f)
{
    // Tested ahead of each command below, so a failing storage also refuses the key commands and
    // plain reads.
    if (auto fault = storage.fault()) return refuse(*fault);
    switch (command) {
    case 0x30: return answerBytes({storage.statusRecord(shiftIsOpen, archived)});
    case 0x31: return answer({storage.serial()});
    case 0x10: {  // shift status: open flag, shift number, receipt number (16-bit little-endian)
        if (f.size() != 1) return refuse(INVALID_COMMAND_FORMAT);
        // Numbers are sent low byte first: shift 300 is 012Ch and travels as 2Ch 01h.
        return answerBytes({Bytes{static_cast<uint8_t>(shiftIsOpen ? 1 : 0), static_cast<uint8_t>(shiftNumber & 0xFF),
                                  static_cast<uint8_t>(shiftNumber >> 8), static_cast<uint8_t>(receiptNumber & 0xFF),
                                  static_cast<uint8_t>(receiptNumber >> 8)}});
    }
    case 0x43: {  // registration totals: byte 37 the taxation systems, byte 38 the mode flags
        if (f.size() != 1 || f[0].size() != 1) return refuse(INVALID_COMMAND_FORMAT);
        // Only the current registration can be read. Asking for an earlier or later number is
        // answered as the end of the data.
        if (f[0][0] != registration.number()) return refuse(FN_NO_MORE_DATA);
        return answerBytes({registration.totals()});
    }
    case 0x44: {  // one parameter of a registration: number (1 byte), tag (2 bytes LE) -> its TLV
        if (f.size() != 1 || f[0].size() != 3) return refuse(INVALID_COMMAND_FORMAT);
        // The low byte comes first: BEh 04h gives 04BEh, which is tag 1214.
        const uint16_t tag = static_cast<uint16_t>(f[0][1] | f[0][2] << 8);
        if (tag == 0xFFFF) return downloads.beginRegistration(f[0][0], view());  // all of them, read with 47h
        const auto parameter = registration.parameter(tag);
        if (!parameter || f[0][0] != registration.number()) return refuse(FN_NO_MORE_DATA);
        return answerBytes({*parameter});
    }
    case 0xD0: return keys.request(f, storage.serial());
    case 0xD1: return keys.response(f, now());
    default:  // 0xD7: the key status, or the key server's address
        // The handler table sends only the codes listed here and D7h, so default means D7h. A new
        // table entry for fnCommand() needs its own case, or it would be answered as a key status.
        return keys.status(f, "http://" + Fields::text(settings.value(1002)) + ":" + Fields::text(settings.value(1003)));
    }
}

// Answers a count and five sums for payment types 0..4. Group 8 holds the cancelled receipts,
// whose sum cancel() books under type 0. The map is read with find() because the method is const
// and a missing group must count as 0.
FiscalAnswer FiscalRegister::shiftCounters(const FieldList& f) const
{
    long group = 0;
    if (f.size() != 1 || !Fields::number(f[0], group, 1, 12) || group == 5 || group == 6 || group == 7)
        return refuse(INVALID_COMMAND_FORMAT);
    const int g = static_cast<int>(group);
    auto count = shiftTotals.count.find(g);
    std::vector<std::string> out{std::to_string(count == shiftTotals.count.end() ? 0 : count->second)};
    for (int type = 0; type <= 4; ++type) out.push_back(money(shiftTotals.sum(shiftTotals.paid, g, type)));
    return answer(out);
}

// Takes groups 1..4 only, so taxes of corrections, booked under 9..12, cannot be asked for here.
// The twelve sums stand in the order of the device tax codes.
FiscalAnswer FiscalRegister::shiftTaxes(const FieldList& f) const
{
    long group = 0;
    if (f.size() != 1 || !Fields::number(f[0], group, 1, 4)) return refuse(INVALID_COMMAND_FORMAT);
    std::vector<std::string> out;
    for (int code = 1; code <= 12; ++code) out.push_back(money(shiftTotals.sum(shiftTotals.taxes, static_cast<int>(group), code)));
    return answer(out);
}

// The answer has twelve sums in any case; without an open receipt they are all 0.
FiscalAnswer FiscalRegister::receiptTaxes() const
{
    std::map<int, int64_t> sums;
    if (current && current->receipt()) sums = current->taxSums();
    std::vector<std::string> out;
    for (int code = 1; code <= 12; ++code) out.push_back(money(sums.count(code) ? sums[code] : 0));
    return answer(out);
}

// Opens a receipt or a non-fiscal document; reports have their own begin commands and are refused
// here. Nothing is stored in the register until the last check has passed, so a refusal leaves no
// half-open document.
FiscalAnswer FiscalRegister::beginDocument(const FieldList& f)
{
    long code = 0, flags = 0, taxation = 0;
    if (f.size() != 3 || !Fields::number(f[0], code, 0, 255) || !Fields::number(f[1], flags, 0, 255) || !Fields::number(f[2], taxation, 0, 255))
        return refuse(INVALID_COMMAND_FORMAT);
    // A document at the Printing stage still occupies current, so the host has to finish its
    // printout before it can begin another.
    if (blocked() || current) return refuse(INVALID_MODE);
    FiscalDocument doc;
    doc.code = static_cast<int>(code);
    doc.beginFlags = static_cast<int>(flags);
    doc.electronic = (flags & 1) != 0;
    if (doc.receipt()) {
        if (archived) return refuse(ARCHIVE_CLOSED);
        if (!shiftIsOpen) return refuse(DENIED_IN_CLOSED_SHIFT);
        if (shiftExpired()) return refuse(SHIFT_EXPIRED);
        // The taxation field must be a number for any document but is checked for meaning only
        // here; a non-fiscal document may carry any value from 0 to 255.
        if (!validTaxation(taxation)) return refuse(INVALID_COMMAND_FORMAT);
        if (auto fault = storage.fault()) return refuse(*fault);
        doc.taxation = static_cast<int>(taxation);
    } else if (doc.code != NON_FISCAL) {
        return refuse(INVALID_RECEIPT_TYPE);
    }
    if (!doc.electronic) {
        if (auto fault = printer.fault()) return refuse(*fault);  // the header is printed at once
    }
    doc.shift = shiftNumber;
    current = std::move(doc);
    interrupted = false;
    return answer({});
}

// Closes a receipt or non-fiscal document. A receipt passes every refusal first, then commit()
// stores and counts it, and only then is it printed. After the commit there is no way back: a
// printer fault refuses the command, yet the receipt stays closed.
FiscalAnswer FiscalRegister::endDocument(const FieldList& f)
{
    long flags = 0;
    if (f.size() != 1 || !Fields::number(f[0], flags, 0, 255)) return refuse(INVALID_COMMAND_FORMAT);
    if (!current || (!current->receipt() && current->code != NON_FISCAL)) return refuse(INVALID_MODE);
    // Saved before the stage is looked at, so when the command is repeated after a printer fault,
    // the printout follows the flags of the last call.
    current->endFlags = static_cast<int>(flags);
    // The document is already in the storage. Going on to commit() again would count the receipt
    // and its cash twice.
    if (current->stage == FiscalDocument::Stage::Printing) return finishPrinting();
    if (current->code == NON_FISCAL) {
        // A non-fiscal document skips commit() and keeps number 0. It is moved to Printing first,
        // so that it can no longer be changed or cancelled.
        current->stage = FiscalDocument::Stage::Printing;
        return finishPrinting();
    }
    FiscalDocument& doc = *current;
    // A receipt needs no position left open, at least one position or a registered total, and
    // payment in full.
    if (doc.positionBegun || (doc.items.empty() && !doc.totalRegistered) || doc.remainder() > 0)
        return refuse(INVALID_MODE);
    if (blocked()) return refuse(INVALID_MODE);
    // Cash that really changes hands: 15000 paid in cash for a sum of 10000 gives 15000 - 5000 =
    // 10000. Change can only come from cash, because payment() refuses other types above the rest
    // due.
    const int64_t cashPart = doc.paidBy(0) - doc.change();
    // Only receipts that pay money out can empty the drawer. The check has to come before
    // commit(), which subtracts the sum without looking.
    if (!cashComesIn(doc.code) && cashPart > cash) return refuse(NEGATIVE_MATH_RESULT);
    if (auto fault = storage.fault()) return refuse(*fault);
    FiscalAnswer rebooted = FiscalAnswer::code(OK);
    rebooted.reboot = true;
    // Stands after the last refusal and before commit(), so a refused end command never reaches
    // the fault, and a reboot here leaves storage, counters and cash untouched.
    if (storage.memory().rebootsBeforeClose()) return rebooted;  // the receipt is lost with the power
    const FiscalAnswer stored = commit();
    if (stored.result != OK) return stored;
    const FiscalAnswer printed = finishPrinting();
    if (storage.memory().rebootsAfterClose()) return rebooted;  // made and printed; its answer never goes
    return printed;
}

// Works only while the document is being formed. One at Printing has been closed and can only be
// printed to its end.
FiscalAnswer FiscalRegister::cancelDocument()
{
    FiscalDocument* doc = forming(false);
    if (!doc || blocked()) return refuse(INVALID_MODE);
    cancel(*doc);
    return answer({});
}

// Only a document being formed is lost with the power. One waiting for its printout stays, and the
// end command can still finish it.
void FiscalRegister::lostPower()
{
    if (current && current->stage == FiscalDocument::Stage::Forming) cancel(*current);
}

// A cancelled receipt is counted in group 8 and kept in the storage without being closed there, so
// it takes no receipt number. Its sum goes under payment type 0 whatever had been paid. Other
// documents leave no trace.
void FiscalRegister::cancel(FiscalDocument& doc)
{
    if (doc.receipt()) {
        shiftTotals.count[CANCELLED_GROUP] += 1;
        shiftTotals.paid[CANCELLED_GROUP][0] += doc.sum();
        doc.stage = FiscalDocument::Stage::Cancelled;
        doc.time = now();
        storage.keep(doc);
    }
    // doc refers to the object inside current, so this must follow its last use. Callers must not
    // touch their pointer afterwards either.
    current.reset();
    interrupted = false;
}

FiscalAnswer FiscalRegister::beginRegistration(const FieldList& f)
{
    // flags, [operation 0 registration, 1 new storage, 2 new parameters], format version code
    long flags = 0, operation = 0, version = 0;
    // The version is the last field in both forms, so f.back() finds it. Fields "0", "3" mean
    // operation 0 and version 3; "0", "2", "4" mean operation 2 and version 4, which opens report
    // 16 instead of 7.
    if (f.size() < 2 || f.size() > 3 || !Fields::number(f[0], flags, 0, 255) ||
        (f.size() == 3 && !Fields::number(f[1], operation, 0, 2)) || !Fields::number(f.back(), version, 2, 4))
        return refuse(INVALID_COMMAND_FORMAT);
    FiscalAnswer begun = beginReport(operation == 0 ? 7 : 16, FieldList{f[0]});
    // Only a successful beginReport() has put the new report into current. After a refusal current
    // may be empty or hold another document.
    if (begun.result == OK) {
        current->operation = static_cast<int>(operation);
        current->formatVersion = static_cast<int>(version);
    }
    return begun;
}

// Opens a report: 5 and 6 for the shift, 7 and 16 for registration, 8 for closing the archive, 11
// for the exchange status. These checks guard the begin only; the shift and archive flags change
// in commit(), when the report ends.
FiscalAnswer FiscalRegister::beginReport(int code, const FieldList& f)
{
    long flags = 0;
    if (f.size() != 1 || !Fields::number(f[0], flags, 0, 255)) return refuse(INVALID_COMMAND_FORMAT);
    if (blocked() || current) return refuse(INVALID_MODE);
    const bool registering = code == 7 || code == 16;
    if ((registering || code == 8) && shiftIsOpen) return refuse(DENIED_IN_OPENED_SHIFT);
    // After the archive is closed only a re-registration may start; its commit() clears the flag
    // and lets other documents in again.
    if (archived && !(code == 16)) return refuse(ARCHIVE_CLOSED);
    if (code == 5 && shiftIsOpen) return refuse(DENIED_IN_OPENED_SHIFT);
    if (code == 6 && !shiftIsOpen) return refuse(DENIED_IN_CLOSED_SHIFT);
    if (auto fault = storage.fault()) return refuse(*fault);
    FiscalDocument doc;
    doc.code = code;
    doc.beginFlags = static_cast<int>(flags);
    doc.electronic = (flags & 1) != 0;
    doc.shift = shiftNumber;
    current = std::move(doc);
    interrupted = false;
    return answer({});
}

// Follows the pattern of endDocument(): a report already at Printing is only printed, otherwise it
// is committed first. The code must match the report that was begun, so a shift closing cannot end
// a shift opening.
FiscalAnswer FiscalRegister::endReport(int code, const FieldList& f)
{
    long flags = 0;
    if (f.size() != 1 || !Fields::number(f[0], flags, 0, 255)) return refuse(INVALID_COMMAND_FORMAT);
    if (!current || current->code != code) return refuse(INVALID_MODE);
    current->endFlags = static_cast<int>(flags);
    if (current->stage == FiscalDocument::Stage::Printing) return finishPrinting();
    if (blocked()) return refuse(INVALID_MODE);
    if (auto fault = storage.fault()) return refuse(*fault);
    commit();
    return finishPrinting();
}

// Makes the current document final. It checks nothing itself: callers must have made sure that
// current is set and the storage has no fault. Storage closing comes first, because the steps
// below use the document's time.
FiscalAnswer FiscalRegister::commit()
{
    FiscalDocument& doc = *current;
    storage.close(doc, now());
    ++documentsInShift;
    if (doc.code == 5) {
        shiftIsOpen = true;
        // The number grows at the opening, not at the closing. After shift 7 is closed the
        // register still reports 7, and the next opening report makes it 8.
        ++shiftNumber;
        receiptNumber = 0;
        // The opening report is the first document of its own shift, so the increment made above
        // is overwritten with 1.
        documentsInShift = 1;
        shiftOpened = doc.time;
        // Shift totals are cleared when a shift opens, so those of a closed shift can be read
        // until the next one. The life totals are left alone.
        shiftTotals = Totals{};
        faults.shiftExpired = false;
    } else if (doc.code == 6) {
        shiftIsOpen = false;
    } else if (doc.code == 7 || doc.code == 16) {
        registration.apply(doc.attributes, doc.operation, doc.formatVersion, doc.time);
        archived = false;
    } else if (doc.code == 8) {
        archived = true;
    } else if (doc.receipt()) {
        // Numbers start again in each shift: the counter was set to 0 at the opening, so the first
        // receipt gets 1. Cancelled receipts do not pass here.
        doc.receiptNumber = ++receiptNumber;
        account(doc);
    }
    // The number written at the beginning is out of date for a shift opening, which has just
    // raised it.
    doc.shift = shiftNumber;
    doc.stage = FiscalDocument::Stage::Printing;
    // Has to come last, so that the kept document carries its final receipt number, shift and
    // stage.
    storage.keep(doc);
    return answer({});
}

// Books a closed receipt in every counter the register answers from. Calling it twice for one
// receipt would double the sums, and the stage check in the end commands prevents that.
void FiscalRegister::account(const FiscalDocument& doc)
{
    const int group = counterGroup(doc.code);
    for (Totals* totals : {&shiftTotals, &lifeTotals}) totals->add(group, doc);
    counters.add(doc);
    // Corrections share an index with their plain type: 1..4 and 12..15 both become 0..3, so a
    // sell correction (12) adds to the same grand total as a sell (1).
    const int receiptCode = doc.code >= 12 ? doc.code - 12 : doc.code - 1;
    grandTotals[receiptCode] += doc.sum();
    // Departments 1..9 are stored from 0: department 3 of a sell lands in departments[0][2], which
    // userRegister() reads as 0202h. Print-only positions are skipped, or merged goods would count
    // twice.
    for (const auto& item : doc.items)
        if (item.fiscal()) shiftTotals.departments[receiptCode][item.department - 1] += item.sum;
    const int64_t cashPart = doc.paidBy(0) - doc.change();
    // Uses the amount left after change, the figure endDocument() has compared with the drawer for
    // receipts that pay out.
    cash += cashComesIn(doc.code) ? cashPart : -cashPart;
}

// Prints the document and frees current for the next one. On a printer fault the document stays at
// Printing with interrupted set, and the host repeats its end command once the printer works.
// Electronic documents skip the printer and its faults.
FiscalAnswer FiscalRegister::finishPrinting()
{
    FiscalDocument& doc = *current;
    if (!doc.electronic) {
        if (auto fault = printer.fault()) {
            doc.stage = FiscalDocument::Stage::Printing;
            interrupted = true;
            return refuse(*fault);
        }
        static const std::map<int, std::string> titles = {
            {5, "shift opening report"}, {6, "shift closing report"}, {7, "registration report"},
            {16, "re-registration report"}, {8, "archive closing report"}, {11, "exchange status report"}, {NON_FISCAL, "non-fiscal document"}};
        // Receipt codes are missing from the table on purpose of the lookup: whatever is not found
        // is titled "receipt".
        auto title = titles.find(doc.code);
        auto& entry = printer.log().add("document", title != titles.end() ? title->second : "receipt");
        // Flag 4 of the beginning and of the end: the host printed the cliche's part itself.
        entry.numbers = {{"code", doc.code}, {"number", doc.number}, {"deviceHeader", (doc.beginFlags & 4) ? 0 : 1},
                         {"deviceFooter", (doc.endFlags & 4) ? 0 : 1}};
        if (doc.receipt()) {
            entry.numbers.emplace_back("receipt", doc.receiptNumber);
            entry.numbers.emplace_back("sum", doc.sum());
        }
        if (doc.code == 6) {
            for (const auto& [group, count] : shiftTotals.count) entry.numbers.emplace_back("group" + std::to_string(group), count);
        }
        if (doc.code == NON_FISCAL && (doc.endFlags & 8)) printer.log().add("footer", "");
    }
    // A non-fiscal document has number 0 and is unknown to the storage, so there is nothing to
    // mark as printed.
    if (doc.number != 0) storage.printed(doc.number);
    current.reset();
    interrupted = false;
    return answer({});
}

// Adds one attribute to the open document, of whatever kind. The field must hold exactly one TLV
// record; two records in one command are refused.
FiscalAnswer FiscalRegister::writeAttribute(const FieldList& f)
{
    long flags = 0;
    if (f.size() != 2 || !Fields::number(f[1], flags, 0, 3)) return refuse(INVALID_COMMAND_FORMAT);
    FiscalDocument* doc = forming(false);
    if (!doc || blocked()) return refuse(INVALID_MODE);
    std::vector<Tlv::Record> records;
    if (!Tlv::parse(f[0], records) || records.size() != 1) return refuse(INVALID_COMMAND_FORMAT);
    if (records[0].tag == 0) return refuse(INVALID_TAG_NUMBER);
    if (doc->attributes.size() >= MAX_ATTRIBUTES) return refuse(INVALID_POSITIONS_COUNT);
    // User attributes (bit 0) do not go to the fiscal storage, so its faults do not stop them.
    if (!(flags & 1)) {
        if (auto fault = storage.fault()) return refuse(*fault);
    }
    doc->attributes.push_back({records[0].tag, records[0].value, static_cast<int>(flags)});
    const Bytes& value = records[0].value;
    // The department is sent as a digit character: '3' (33h) gives 3. Any other value of user
    // attribute 1 is kept as an attribute but sets no department.
    if ((flags & 1) && records[0].tag == 1 && value.size() == 1 && value[0] >= '1' && value[0] <= '9')
        doc->nextDepartment = value[0] - '0';  // the department of the next position
    if (!(flags & 1) && doc->receipt()) receiptTax(*doc, records[0]);
    return answer({});
}

// Records taxes given for the whole receipt, which taxSums() then prefers to those of the
// positions. The attribute is already stored, so one that cannot be read is passed over here
// without refusing the command. A repeated tax replaces the earlier sum.
void FiscalRegister::receiptTax(FiscalDocument& doc, const Tlv::Record& attribute)
{
    // Receipt taxes: tags 1102-1107 by rate, 1119 holding the device tax code (1199) and the sum (1120).
    static const std::map<uint16_t, int> codes = {{1102, 1}, {1103, 2}, {1106, 3}, {1107, 4}, {1104, 5}, {1105, 6}};
    int64_t sum = 0;
    auto code = codes.find(attribute.tag);
    if (code != codes.end()) {
        if (Tlv::money(attribute.value, sum)) doc.taxes[code->second] = sum;
        return;
    }
    std::vector<Tlv::Record> inner;
    if (attribute.tag != 1119 || !Tlv::parse(attribute.value, inner)) return;
    int taxCode = 0;
    // The code and the sum may come in either order, so both are collected first and stored after
    // the loop. A sum that cannot be read drops the whole attribute.
    for (const auto& r : inner) {
        if (r.tag == 1199 && r.value.size() == 1) taxCode = r.value[0];
        if (r.tag == 1120 && !Tlv::money(r.value, sum)) return;
    }
    if (taxCode >= 1 && taxCode <= 12) doc.taxes[taxCode] = sum;
}

// Starts a position that registerPosition() completes; what is known so far waits in pending. A
// plain position has one field, a marked one five to seven.
FiscalAnswer FiscalRegister::beginPosition(const FieldList& f, bool marked)
{
    long form = 0;
    if (f.empty() || (!marked && f.size() != 1) || (marked && f.size() < 5) || !Fields::number(f[0], form, 0, 255) ||
        (form != 0 && form != 4 && form != 8))
        return refuse(INVALID_COMMAND_FORMAT);
    FiscalDocument* doc = forming(true);
    // Positions close with the first payment or the registered total, since both were checked
    // against the sum of the positions at that moment.
    if (!doc || blocked() || doc->positionBegun || doc->totalRegistered || !doc->payments.empty())
        return refuse(INVALID_MODE);
    if (doc->items.size() >= MAX_POSITIONS) return refuse(INVALID_POSITIONS_COUNT);
    ReceiptItem pending;
    pending.form = static_cast<int>(form);
    if (marked) {
        // form, processing mode, planned status, check result, code, [code type], [product identifier]
        static const std::set<long> statuses = {1, 2, 3, 4, 5, 6, 255};
        long mode = 0, status = 0, check = 0, type = -1;
        // The code type may be missing or empty, and type then keeps -1, which means it was not
        // sent.
        if (f.size() > 7 || !Fields::number(f[1], mode, 0, 255) || !Fields::number(f[2], status, 0, 255) ||
            !statuses.count(status) || !Fields::number(f[3], check, 0, 255) ||
            (f.size() > 5 && !f[5].empty() && !Fields::number(f[5], type, 0, 255)))
            return refuse(INVALID_COMMAND_FORMAT);
        if (registration.formatVersion() < 4) return refuse(OPERATION_DENIED_IN_CURRENT_FFD);
        // An empty code marks a merged position, which has nothing to check. Any other code must
        // be allowed by the marking part beforehand.
        if (!f[4].empty() && !marking.allows(f[4])) return refuse(MARK_NOT_CHECKED);
        pending.marked = true;
        pending.markingCode = f[4];
        pending.markingMode = static_cast<int>(mode);
        pending.plannedStatus = static_cast<int>(status);
        pending.checkResult = static_cast<int>(check);
        pending.codeType = static_cast<int>(type);
        if (f.size() > 6) pending.productId = f[6];
    }
    doc->positionBegun = true;
    doc->pending = pending;  // completed by the registration
    return answer({});
}

// Parses a product code and, when asked, attaches it to the position begun. Codes are therefore
// sent between the begin and the registration of a position.
FiscalAnswer FiscalRegister::positionCode(const FieldList& f)
{
    long handOver = 0;
    if (f.size() != 2 || !Fields::number(f[0], handOver, 0, 1) || f[1].empty() || f[1].size() > 256)
        return refuse(INVALID_COMMAND_FORMAT);
    // The code as the storage keeps it (tag 1162): a kind of two bytes, then the code itself.
    Bytes product{0x44, 0x4D};
    // The answer holds at most 30 bytes of the code, 32 with the two leading ones. The position
    // below still receives the code in full, up to 256 bytes.
    product.insert(product.end(), f[1].begin(), f[1].begin() + static_cast<long>(std::min<size_t>(f[1].size(), 30)));
    // Leaves before the document is looked for, so parsing alone also works with no receipt open.
    if (handOver == 0) return answerBytes({product});  // only parsed
    FiscalDocument* doc = forming(true);
    if (!doc || blocked() || !doc->positionBegun) return refuse(INVALID_MODE);
    if (doc->pending.codes.size() >= 16) return refuse(INVALID_COMMAND_FORMAT);
    doc->pending.codes.push_back(f[1]);
    return answerBytes({product});
}

FiscalAnswer FiscalRegister::salesNotice(const FieldList& f)
{
    long kind = 0;
    std::vector<Tlv::Record> records;
    // The limits 0 and 0 accept a single kind of notice; any other number is a format error.
    if (f.size() != 2 || !Fields::number(f[0], kind, 0, 0) || !Tlv::parse(f[1], records) || records.size() != 1 ||
        records[0].tag == 0)
        return refuse(INVALID_COMMAND_FORMAT);
    FiscalDocument* doc = forming(true);
    if (!doc || blocked()) return refuse(INVALID_MODE);
    if (doc->salesNotice.size() >= MAX_ATTRIBUTES) return refuse(INVALID_POSITIONS_COUNT);
    // Kept in its own list, apart from the receipt's attributes. Flags 0 make the JSON show it as
    // printed and not a user attribute.
    doc->salesNotice.push_back({records[0].tag, records[0].value, 0});
    return answer({});
}

// Completes the position begun before. It works on a copy, so a refused command leaves the
// position begun, and the host may send corrected fields without beginning again.
FiscalAnswer FiscalRegister::registerPosition(const FieldList& f, bool marked)
{
    FiscalDocument* doc = forming(true);
    if (!doc || blocked()) return refuse(INVALID_MODE);
    if (!doc->positionBegun) return refuse(POSITION_NOT_BEGUN);
    if (f.size() < 7 || f.size() > 8 || (f.size() == 7 && faults.paymentObjectRequired))
        return refuse(INVALID_COMMAND_FORMAT);
    // Starting from pending carries over the form, the marking fields and the codes collected by
    // positionCode().
    ReceiptItem item = doc->pending;
    long taxCode = 0, method = 0, object = 0;
    int64_t price = 0, quantity = 0, sum = 0, taxSum = 0;
    if (!Decimal::parse(Fields::text(f[1]), Decimal::MONEY, price) ||
        !Decimal::parse(Fields::text(f[2]), Decimal::QUANTITY, quantity) ||
        !Decimal::parse(Fields::text(f[3]), Decimal::MONEY, sum) || !Fields::number(f[4], taxCode, 1, 12) ||
        !Decimal::parse(Fields::text(f[5]), Decimal::MONEY, taxSum) || !Fields::number(f[6], method, 1, 7) ||
        (f.size() == 8 && !Fields::number(f[7], object, 1, 40)))
        return refuse(INVALID_COMMAND_FORMAT);
    // A position begun as marked must be registered by the marked command, and a plain one by the
    // plain command.
    if (marked != item.marked) return refuse(INVALID_MODE);
    // The running sum is limited too, not only the single position, so many allowed positions
    // cannot add up past the limit.
    if (price > Decimal::MONEY_LIMIT || sum > Decimal::MONEY_LIMIT || taxSum > Decimal::MONEY_LIMIT ||
        doc->sum() + sum > Decimal::MONEY_LIMIT)
        return refuse(INVALID_SUM);
    if (quantity > Decimal::QUANTITY_LIMIT) return refuse(INVALID_COMMAND_FORMAT);
    if (taxSum > sum) return refuse(TAX_SUM_TOO_MUCH);
    item.name = f[0];
    item.price = price;
    item.quantity = quantity;
    item.sum = sum;
    item.taxCode = static_cast<int>(taxCode);
    const int64_t rate = vatRate(item.taxCode);
    // The tax is contained in the price, hence the divisor 100 + rate: 12000 at 20 percent gives
    // 12000 * 20 / 120 = 2000. A sum sent by the host is kept as it is; only 0 asks for the
    // calculation.
    item.taxSum = taxSum == 0 && rate != 0 ? Decimal::mulDiv(sum, rate, 100 + rate) : taxSum;
    item.method = static_cast<int>(method);
    item.object = static_cast<int>(object);
    item.department = doc->nextDepartment != 0 ? doc->nextDepartment : 1;
    // A department holds for one position. Unless the host writes the attribute again, the next
    // position goes to department 1.
    doc->nextDepartment = 0;
    doc->items.push_back(item);
    doc->positionBegun = false;
    return answer({});
}

FiscalAnswer FiscalRegister::total(const FieldList& f)
{
    int64_t sum = 0;
    if (f.size() != 1 || !Decimal::parse(Fields::text(f[0]), Decimal::MONEY, sum)) return refuse(INVALID_COMMAND_FORMAT);
    FiscalDocument* doc = forming(true);
    if (!doc || blocked() || doc->positionBegun || doc->totalRegistered || !doc->payments.empty())
        return refuse(INVALID_MODE);
    const bool correction = doc->code >= 12;
    // Only corrections (codes from 12) may have a total without positions.
    if (doc->items.empty() && !correction) return refuse(INVALID_MODE);
    if (!doc->items.empty()) {
        const int64_t positions = doc->sum();
        // The total may be lower by up to 99 kopecks and never higher. Positions of 10099 accept
        // 10000, but 9999 is a difference of 100 and is refused.
        if (sum > positions || positions - sum > 99) return refuse(INVALID_TOTAL);  // only a rounding discount
    }
    doc->total = sum;
    // From here sum() answers the registered total, so the rest due, the change and the cash all
    // follow it, and no more positions are taken.
    doc->totalRegistered = true;
    return answer({});
}

FiscalAnswer FiscalRegister::payment(const FieldList& f)
{
    long type = 0, extra = 0;
    int64_t sum = 0;
    if (f.size() < 2 || f.size() > 3 || !Decimal::parse(Fields::text(f[1]), Decimal::MONEY, sum))
        return refuse(INVALID_COMMAND_FORMAT);
    // A third field selects one of the extra types: 1..5 become 5..9. The first field is then a
    // free caption and is not read as a number.
    if (f.size() == 3) {
        if (!Fields::number(f[2], extra, 1, 5)) return refuse(INVALID_COMMAND_FORMAT);
        type = 4 + extra;
    } else if (!Fields::number(f[0], type, 0, 4)) {
        return refuse(INVALID_COMMAND_FORMAT);
    }
    FiscalDocument* doc = forming(true);
    if (!doc || blocked() || doc->positionBegun) return refuse(INVALID_MODE);
    if (doc->items.empty() && !doc->totalRegistered) return refuse(INVALID_MODE);
    if (sum == 0 || sum > Decimal::MONEY_LIMIT) return refuse(INVALID_SUM);
    const int64_t rest = doc->remainder();
    // A receipt already paid in full takes no more payments, which also bounds the change to what
    // one cash payment exceeds.
    if (rest == 0) return refuse(INVALID_MODE);
    // Only cash may exceed the rest. With 3000 due, 5000 in cash leaves 2000 change, while 5000 by
    // another type is refused.
    if (type != 0 && sum > rest) return refuse(NONCASH_PAYMENTS_TOO_MUCH);
    doc->payments.push_back({static_cast<int>(type), f[0], sum});
    return answer({});
}

// Answers in kopecks for every register. Counts are multiplied by 100 to fit the same scale, and
// runScript() divides them back: 3 becomes 300 and is answered as "3". Unknown codes give 0.
int64_t FiscalRegister::userRegister(uint16_t code) const
{
    switch (code) {
    case 0x8000: return cash;
    case 0x8001: return cashInCount * 100;
    case 0x8002: return cashInSum;
    case 0x8003: return cashOutCount * 100;
    case 0x8004: return cashOutSum;
    default: break;
    }
    if (code < 0x0004) {
        auto total = grandTotals.find(code);
        return total == grandTotals.end() ? 0 : total->second;
    }
    if (code >= 0x0100 && code < 0x0140 && (code & 0x0F) <= 4) {  // payment types 6..10 of a receipt type
        // 0112h reads receipt group 1 + 1 = 2 and payment type 5 + 2 = 7. The group can only be
        // 1..4 here, so corrections are not included.
        return shiftTotals.sum(shiftTotals.paid, ((code >> 4) & 0x0F) + 1, 5 + (code & 0x0F));
    }
    if (code >= 0x0200 && code < 0x0240) {  // department d of receipt code r: 0200h + 10h r + d
        // 0213h reads receipt index 1 and department index 3, that is department 4 of a sell
        // return, matching how account() stores them.
        return shiftTotals.sum(shiftTotals.departments, (code >> 4) & 0x0F, code & 0x0F);
    }
    return 0;
}

// Stands in for the register's user scripts, chosen by number. Arguments are parsed once up front,
// but a failed parse matters only to the scripts that use them; the reports 1004 and 1005 ignore
// it.
FiscalAnswer FiscalRegister::runScript(const FieldList& f)
{
    if (f.empty() || f.size() > 2) return refuse(INVALID_COMMAND_FORMAT);
    const std::string id = Fields::text(f[0]);
    const Bytes args = f.size() > 1 ? f[1] : Bytes{};
    std::vector<Tlv::Record> records;
    const bool tlvOk = Tlv::parse(args, records);
    if (id == "1002" || id == "1001") {  // read or write one user register / data cell
        if (!tlvOk || records.size() != 1) return refuse(INVALID_COMMAND_FORMAT);
        const uint16_t code = records[0].tag;
        if (id == "1001") {
            settings.setCell(code, records[0].value);
            return answer({});
        }
        // A cell that holds a value hides the computed register of the same code, so a value
        // written by script 1001 is read back as written.
        if (const Bytes* cell = settings.cell(code)) return answerBytes({*cell});
        const int64_t value = userRegister(code);
        const bool count = code == 0x8001 || code == 0x8003;
        return answer({count ? std::to_string(value / 100) : money(value)});
    }
    if (id == "1003") {  // cash income (tag 1) or outcome (tag 2) inside a non-fiscal document
        if (!tlvOk || records.size() != 1 || (records[0].tag != 1 && records[0].tag != 2)) return refuse(INVALID_COMMAND_FORMAT);
        int64_t sum = 0;
        if (!Decimal::parse(Fields::text(records[0].value), Decimal::MONEY, sum)) return refuse(INVALID_COMMAND_FORMAT);
        FiscalDocument* doc = forming(false);
        if (!doc || doc->code != NON_FISCAL || blocked()) return refuse(INVALID_MODE);
        if (!shiftIsOpen) return refuse(DENIED_IN_CLOSED_SHIFT);
        if (shiftExpired()) return refuse(SHIFT_EXPIRED);
        if (sum == 0) return refuse(INVALID_SUM);
        const bool income = records[0].tag == 1;
        if (!income && sum > cash) return refuse(NEGATIVE_MATH_RESULT);
        // The cash moves at once, not when the document ends, so cancelling the non-fiscal
        // document afterwards does not bring it back.
        cash += income ? sum : -sum;
        (income ? cashInCount : cashOutCount) += 1;
        (income ? cashInSum : cashOutSum) += sum;
        printer.log().add(income ? "cash-in" : "cash-out", money(sum)).numbers = {{"sum", sum}};
        return answer({});
    }
    // Both reports only read the counters. The shift goes on and nothing is reset.
    if (id == "1004" || id == "1005") {  // X report, departments report
        if (auto fault = printer.fault()) return refuse(*fault);
        auto& entry = printer.log().add("report", id == "1004" ? "X" : "departments");
        entry.numbers = {{"shift", shiftNumber}, {"cash", cash}};
        for (const auto& [group, count] : shiftTotals.count) entry.numbers.emplace_back("group" + std::to_string(group), count);
        return answer({});
    }
    if (id == "1006") {  // a QR code with texts laid over it
        if (!tlvOk || records.size() != 1 || records[0].tag != 0) return refuse(INVALID_COMMAND_FORMAT);
        std::vector<Tlv::Record> inner;
        if (!Tlv::parse(records[0].value, inner)) return refuse(INVALID_COMMAND_FORMAT);
        std::string data;
        int64_t texts = 0;
        // The last record with tag 3 supplies the code's data. Texts (tag 4) are only counted, and
        // other tags are passed over.
        for (const auto& r : inner) {
            if (r.tag == 3) data = Fields::text(r.value);
            if (r.tag == 4) ++texts;
        }
        if (data.empty()) return refuse(INVALID_BARCODE_PARAMS);
        if (auto fault = printer.fault()) return refuse(*fault);
        printer.log().add("barcode", data).numbers = {{"type", 11}, {"overlayTexts", texts}};
        return answer({});
    }
    return refuse(INVALID_SCRIPT_NUMBER);
}

std::string FiscalRegister::stateJson() const
{
    JsonWriter json;
    json.beginObject();
    json.key("shiftOpen").value(shiftIsOpen).key("shift").value(shiftNumber).key("shiftExpired").value(shiftExpired());
    json.key("receipt").value(receiptNumber).key("lastDocument").value(storage.lastNumber());
    json.key("cash").value(Decimal::fixed(cash, Decimal::MONEY)).key("cashIn").value(Decimal::fixed(cashInSum, Decimal::MONEY));
    json.key("cashOut").value(Decimal::fixed(cashOutSum, Decimal::MONEY));
    json.key("drawerOpen").value(drawerOpen).key("drawerOpenings").value(drawerOpenings);
    json.key("operator").value(Cp866::toUtf8(operatorName)).key("operatorVatin").value(Cp866::toUtf8(operatorVatin));
    json.key("clock").value(dateTime(now())).key("printed").value(static_cast<int64_t>(printer.log().next()));
    // The key "document" is left without a value here; one of the two branches below has to write
    // it.
    json.key("interrupted").value(interrupted).key("document");
    if (current) current->toJson(json);
    else json.null();
    json.endObject();
    return json.text();
}

void FiscalRegister::restarted()
{
    firmware.restarted();
}

// Handles one command of the control port, already split into words; w must hold at least the
// verb. An empty answer means that the verb is not known here and the caller may try its own.
std::optional<std::string> FiscalRegister::control(const std::vector<std::string>& w)
{
    const std::string& verb = w[0];
    // A missing word gives the fallback and counts as valid. A word that is present must be a
    // number to its last character, so "12x" fails. Limits are left to each verb.
    auto number = [&](size_t i, long fallback, long& value) {
        value = fallback;
        if (w.size() <= i) return true;
        char* end = nullptr;
        value = std::strtol(w[i].c_str(), &end, 10);
        return !w[i].empty() && !*end;
    };
    long n = 0;
    if (verb == "clear") {
        // Only faults are reset. Cash, clock offset, pairings and the open document stay as they
        // were.
        faults = Faults{};
        storage.memory().disarm();
        printer.clearFaults();
        storage.clearFaults();
        downloads.clearFaults();
        firmware.clearFaults();
        journal.clearFaults();
        return std::nullopt;  // the link faults are cleared by the caller
    }
    // The parts are asked in turn and the first answer ends the search, so a verb used by a part
    // never reaches a branch of the same name below.
    if (auto answer = printer.control(w)) return answer;
    if (auto answer = settings.control(w)) return answer;
    if (auto answer = registration.control(w)) return answer;
    if (auto answer = pictures.control(w)) return answer;
    if (auto answer = keys.control(w, now())) return answer;
    if (auto answer = downloads.control(w)) return answer;
    if (auto answer = firmware.control(w)) return answer;
    if (auto answer = journal.control(w)) return answer;
    if (auto answer = queries.control(w)) return answer;
    if (auto answer = marking.control(w)) return answer;
    if (auto answer = templates.control(w)) return answer;
    if (auto answer = counters.control(w)) return answer;
    if (verb == "receipts" || verb == "kept") {
        // Without a count the limit is 2^30, in practice the whole list.
        if (!number(1, 1 << 30, n) || n < 0) return "ERR usage: " + verb + " [COUNT]";
        return "OK " + storage.json(verb == "receipts", static_cast<size_t>(n));
    }
    if (verb == "documents") return listing(storage.memory());
    if (verb == "fault" && w.size() >= 2 && w[1] == "reboot") return arm(storage.memory(), w);
    if (verb == "receipt") {  // the last receipt, or the kept document of that number
        if (w.size() > 2 || !number(1, 0, n) || n < 0) return std::string("ERR usage: receipt [NUMBER]");
        return "OK " + (w.size() == 2 ? storage.documentJson(static_cast<uint32_t>(n)) : storage.lastReceiptJson());
    }
    if (verb == "printed") {
        if (!number(1, 0, n) || n < 0) return std::string("ERR usage: printed [FROM]");
        return "OK " + printer.log().json(static_cast<uint64_t>(n));
    }
    if (verb == "state") return "OK " + stateJson();
    if (verb == "shift-expired") {
        if (!onOff(w, 1, faults.shiftExpired)) return std::string("ERR usage: shift-expired on|off");
        return std::string("OK");
    }
    if (verb == "fn-error") {
        if (w.size() == 2 && w[1] == "off") {
            storage.clearFaults();
            return std::string("OK");
        }
        Bytes code;
        // The code is four hexadecimal digits, high byte first: "0123" becomes 0123h. The count
        // defaults to 1, and -1 is the only other value accepted below 1.
        if (w.size() < 2 || !fromHex(w[1], code) || code.size() != 2 || !number(2, 1, n) || n < -1 || n == 0)
            return std::string("ERR usage: fn-error CODE [COUNT|-1] | fn-error off");
        storage.failNext(static_cast<uint16_t>(code[0] << 8 | code[1]), static_cast<int>(n));
        return std::string("OK");
    }
    if (verb == "fatal") {
        if (w.size() != 2 || !number(1, 0, n) || n < 0) return std::string("ERR usage: fatal BITS");
        faults.fatal = static_cast<unsigned>(n);
        return std::string("OK");
    }
    if (verb == "payment-object") {
        if (w.size() != 2 || (w[1] != "required" && w[1] != "optional"))
            return std::string("ERR usage: payment-object required|optional");
        faults.paymentObjectRequired = w[1] == "required";
        return std::string("OK");
    }
    if (verb == "drawer") {
        if (w.size() != 2 || (w[1] != "open" && w[1] != "closed")) return std::string("ERR usage: drawer open|closed");
        drawerOpen = w[1] == "open";
        return std::string("OK");
    }
    if (verb == "clock") {
        if (w.size() != 2 || !number(1, 0, n)) return std::string("ERR usage: clock SECONDS");
        // Adds to the offset, so two calls with 3600 move the clock two hours. Negative steps work
        // too, and unlike the host's command this one is not compared with the last document.
        clockOffset += n;
        return std::string("OK");
    }
    if (verb == "bluetooth") {
        if (w.size() == 1) return "OK " + std::to_string(pairings);
        if (w.size() != 2 || !number(1, 0, n) || n < 0 || n > 1000) return std::string("ERR usage: bluetooth [PAIRINGS]");
        pairings = static_cast<int>(n);
        return std::string("OK");
    }
    if (verb == "cash") {
        int64_t sum = 0;
        if (w.size() != 2 || !Decimal::parse(w[1], Decimal::MONEY, sum)) return std::string("ERR usage: cash SUM");
        // Replaces the drawer's amount directly; the counts and sums of cash income and outcome
        // are not touched.
        cash = sum;
        return std::string("OK");
    }
    return std::nullopt;
}
