/*
 * Answers the storage commands and text queries by computing each reply from the View passed in;
 * no document data is kept between calls. A storage command is first matched against a table of
 * argument sizes, then dispatched to a method that packs one binary field, low bytes first. What
 * counts as sent is not stored per document: firstUnsent derives it from a single count, and the
 * document, ticket, exchange and unsent answers all depend on it, so they agree with one another.
 * Only control changes state, namely that count and whether 50h is known.
 */
#include "StorageQueries.h"

#include "DeviceTime.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace {

constexpr uint32_t REGISTRATION_DOCUMENT = 1;  // the registration report, the storage's first document

// Bits above the width are dropped without notice, so the width has to fit the value: 1000 in two
// bytes is E8h 03h.
void put(Bytes& out, uint64_t value, int width)
{
    for (int i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Other answers rely on the five-byte length: exchange writes five zeros when it has no date, and
// document takes the first three bytes as the day alone.
void putDate(Bytes& out, std::time_t t)
{
    DeviceTime::appendStorage(out, t);
}

// Text of a fixed width, blank-padded (cut when longer).
void putText(Bytes& out, const Bytes& text, size_t width)
{
    for (size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? text[i] : ' ');
}

// Needs at least four bytes; the size table in command ensures that for 40h, 41h and 50h.
uint32_t number32(const Bytes& b)
{
    return static_cast<uint32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
}

std::string dateTime(std::time_t t)
{
    return DeviceTime::text(t);
}

// The data operator's fiscal sign of a document's receipt (18 bytes).
Bytes operatorSign(const FiscalDocument& doc)
{
    Bytes sign;
    // Computed from the document's own fiscal sign, so repeated queries give the same bytes. The
    // four sign bytes repeat, and the growing mask makes the repeats differ: a sign of 0 gives
    // 5Ah, 5Bh and so on up to 6Bh.
    for (int i = 0; i < 18; ++i) sign.push_back(static_cast<uint8_t>((doc.fiscalSign >> (i % 4 * 8)) ^ (0x5A + i)));
    return sign;
}

// Device tax codes in the order of the storage's tax sums: 20 %, 10 %, 0 %, none, 20/120, 10/110.
constexpr int TAX_ORDER[] = {1, 2, 5, 6, 3, 4};

FiscalAnswer binary(const Bytes& data) { return FiscalAnswer::fields(std::vector<Bytes>{data}); }

// Payment types 5 to 9 count towards the sum, though putTypeBlock lists only types 0 to 4 one by
// one.
int64_t groupSum(const Totals& t, int group)
{
    int64_t sum = 0;
    for (int type = 0; type <= 9; ++type) sum += Totals::sum(t.paid, group, type);
    return sum;
}

// One receipt type's block of the sum counters: count, sum, the five payments, the six taxes.
void putTypeBlock(Bytes& out, const Totals& t, int group)
{
    // A block is 76 bytes: 4 for the count, 6 for the sum, 30 for payments and 36 for taxes. The
    // host finds fields by position, so zero values are written as well.
    put(out, static_cast<uint64_t>(t.documents(group)), 4);
    put(out, static_cast<uint64_t>(groupSum(t, group)), 6);
    for (int type = 0; type <= 4; ++type) put(out, static_cast<uint64_t>(Totals::sum(t.paid, group, type)), 6);
    for (int code : TAX_ORDER) put(out, static_cast<uint64_t>(Totals::sum(t.taxes, group, code)), 6);
}

constexpr int CORRECTIONS = 8;  // a receipt type's correction group is its group + 8

} // namespace

// Several register codes share one storage type: receipts 1 to 4 become 3, corrections 12 to 15
// become 31. A result of 0 means the code has no storage form, and callers treat such a document
// as not kept.
int StorageQueries::documentType(int code)
{
    if (code >= 1 && code <= 4) return 3;
    if (code >= 12 && code <= 15) return 31;
    switch (code) {
    case 5: return 2;
    case 6: return 5;
    case 11: return 21;
    case 7: return 1;
    case 16: return 11;
    case 8: return 6;
    default: return 0;
    }
}

// With last number 10 and 3 unsent the result is 8, so 8, 9 and 10 wait. A count that reaches or
// passes the last number gives 1, which keeps the unsigned subtraction from wrapping.
uint32_t StorageQueries::firstUnsent(const View& view) const
{
    const uint32_t last = view.storage.lastNumber();
    if (unsent == 0) return 0;
    return unsent >= last ? 1 : last - unsent + 1;
}

Bytes StorageQueries::registrationBody(int type, const View& view) const
{
    const Registration& r = view.registration;
    // Drops the four header bytes of the TLV and keeps the value. A missing tag gives empty bytes,
    // which putText turns into blanks, so the fields after it keep their places.
    auto tag = [&r](uint16_t t) {
        auto tlv = r.parameter(t);
        return tlv ? Bytes(tlv->begin() + 4, tlv->end()) : Bytes{};
    };
    Bytes out;
    putText(out, tag(1018), 12);
    putText(out, tag(1037), 20);
    if (type == 6) return out;  // archive closing: the user and the register only
    const Bytes totals = r.totals();
    // These two reads need totals() to return at least 39 bytes.
    out.push_back(totals[37]);
    out.push_back(totals[38]);
    out.push_back(0x00);
    putText(out, tag(1017), 12);
    if (type == 11) put(out, 0, 4);  // reasons of the change (1205)
    return out;
}

// The classic form of document 1, built from the registration instead of a stored document. Its
// first two bytes are a head that document replaces for the extended read.
Bytes StorageQueries::registrationReport(const View& view) const
{
    Bytes out{1, 1};
    putDate(out, view.registration.registeredAt());
    put(out, REGISTRATION_DOCUMENT, 4);
    put(out, 0x12345678u, 4);
    const Bytes body = registrationBody(1, view);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

FiscalAnswer StorageQueries::document(uint32_t number, bool extended, const View& view) const
{
    if (number == REGISTRATION_DOCUMENT) {
        Bytes classic = registrationReport(view);
        if (!extended) return binary(classic);
        // The extended head has three bytes where the classic one has two, so the copy below
        // starts after the classic head.
        Bytes out{1, 0, classic[0]};
        out.insert(out.end(), classic.begin() + 2, classic.end());
        return binary(out);
    }
    const FiscalDocument* doc = view.storage.find(number);
    const int type = doc ? documentType(doc->code) : 0;
    if (!doc || type == 0) return FiscalAnswer::code(Result::FN_NO_MORE_DATA);
    Bytes out;
    // The classic head carries a sent flag instead: with 8 the first unsent number, document 7
    // gets 1 and document 8 gets 0. When nothing waits the flag is 1.
    if (extended) out = {1, 0, static_cast<uint8_t>(type)};
    else out = {static_cast<uint8_t>(type), static_cast<uint8_t>(number < firstUnsent(view) || firstUnsent(view) == 0 ? 1 : 0)};
    putDate(out, doc->time);
    put(out, doc->number, 4);
    put(out, doc->fiscalSign, 4);
    if (type == 3 || type == 31) {
        out.push_back(static_cast<uint8_t>(type == 3 ? doc->code : doc->code - 11));  // operation code
        put(out, static_cast<uint64_t>(doc->sum()), 5);
        // The extended part adds 67 bytes: 12 that repeat the fiscal sign three times, then cash,
        // four payments and six taxes of five bytes each. Money takes five bytes here but six in
        // the counters.
        if (extended) {
            for (int i = 0; i < 12; ++i) out.push_back(static_cast<uint8_t>(doc->fiscalSign >> (i % 4 * 8)));
            // Change is taken off the cash: 1000 handed over with 150 returned is 850.
            const int64_t cash = doc->paidBy(0) - doc->change();
            put(out, static_cast<uint64_t>(cash), 5);
            for (int payment = 1; payment <= 4; ++payment) put(out, static_cast<uint64_t>(doc->paidBy(payment)), 5);
            const auto taxes = doc->taxSums();
            // A tax code missing from the document is written as zero, so the six places stay
            // fixed.
            for (int code : TAX_ORDER) put(out, static_cast<uint64_t>(taxes.count(code) ? taxes.at(code) : 0), 5);
        }
    } else if (type == 2 || type == 5) {
        put(out, doc->shift, 2);
    } else if (type == 1 || type == 11 || type == 6) {
        const Bytes body = registrationBody(type, view);
        out.insert(out.end(), body.begin(), body.end());
    } else if (type == 21) {
        const uint32_t first = firstUnsent(view);
        // With last number 10 and first unsent 8 this is 3. Zero needs its own case, because the
        // formula would otherwise give 11.
        put(out, first == 0 ? 0 : view.storage.lastNumber() - first + 1, 4);
        const FiscalDocument* oldest = first == 0 ? nullptr : view.storage.find(first);
        if (oldest) {
            Bytes date;
            putDate(date, oldest->time);
            out.insert(out.end(), date.begin(), date.begin() + 3);
        } else {
            out.insert(out.end(), {0, 0, 0});
        }
    }
    return binary(out);
}

FiscalAnswer StorageQueries::ticket(uint32_t number, const View& view) const
{
    const FiscalDocument* doc = view.storage.find(number);
    const uint32_t first = firstUnsent(view);
    // Only documents below the first unsent number have an operator's receipt; when first is 0,
    // each document found has one.
    if (!doc || (first != 0 && number >= first)) return FiscalAnswer::code(Result::FN_NO_MORE_DATA);
    Bytes out;
    putDate(out, doc->time);
    const Bytes sign = operatorSign(*doc);
    out.insert(out.end(), sign.begin(), sign.end());
    put(out, doc->number, 4);
    return binary(out);
}

// The first argument byte picks the shift (0) or the lifetime (1) counters, the second the receipt
// type. The answer is 86 bytes: the type's block, then the count and sum of its corrections, which
// for type 2 are in group 10.
FiscalAnswer StorageQueries::totals(const Bytes& argument, const View& view) const
{
    if (argument.size() != 2 || argument[0] > 1 || argument[1] < 1 || argument[1] > 4)
        return FiscalAnswer::code(Result::INVALID_COMMAND_FORMAT);
    const Totals& t = argument[0] == 0 ? view.shift : view.life;
    const int group = argument[1];
    Bytes out;
    putTypeBlock(out, t, group);
    put(out, static_cast<uint64_t>(t.documents(group + CORRECTIONS)), 4);
    put(out, static_cast<uint64_t>(groupSum(t, group + CORRECTIONS)), 6);
    return binary(out);
}

// Receipts get full blocks while corrections get only count and sum, 354 bytes in all. The shift
// number comes from the view even when the lifetime counters are asked for.
FiscalAnswer StorageQueries::sumCounters(const Bytes& argument, const View& view) const
{
    if (argument[0] > 1) return FiscalAnswer::code(Result::INVALID_COMMAND_FORMAT);
    const Totals& t = argument[0] == 0 ? view.shift : view.life;
    Bytes out;
    put(out, view.shiftNumber, 2);
    int64_t receipts = 0, corrections = 0;
    for (int group = 1; group <= 4; ++group) {
        receipts += t.documents(group);
        corrections += t.documents(group + CORRECTIONS);
    }
    put(out, static_cast<uint64_t>(receipts), 4);
    for (int group = 1; group <= 4; ++group) putTypeBlock(out, t, group);
    put(out, static_cast<uint64_t>(corrections), 4);
    for (int group = 1; group <= 4; ++group) {
        put(out, static_cast<uint64_t>(t.documents(group + CORRECTIONS)), 4);
        put(out, static_cast<uint64_t>(groupSum(t, group + CORRECTIONS)), 6);
    }
    return binary(out);
}

FiscalAnswer StorageQueries::countCounters(const Bytes& argument, const View& view) const
{
    if (argument[0] > 1) return FiscalAnswer::code(Result::INVALID_COMMAND_FORMAT);
    const Totals& t = argument[0] == 0 ? view.shift : view.life;
    Bytes out;
    put(out, view.shiftNumber, 2);
    // The first pass covers receipts, the second corrections. Each writes the total before its
    // four parts, so the answer is 42 bytes long.
    for (int offset : {0, CORRECTIONS}) {
        int64_t all = 0;
        for (int group = 1; group <= 4; ++group) all += t.documents(group + offset);
        put(out, static_cast<uint64_t>(all), 4);
        for (int group = 1; group <= 4; ++group) put(out, static_cast<uint64_t>(t.documents(group + offset)), 4);
    }
    return binary(out);
}

FiscalAnswer StorageQueries::unsentCounters(const View& view) const
{
    // Five places let the receipt codes 1 to 4 index directly; place 0 stays unused.
    uint64_t count[5] = {}, sum[5] = {};
    const uint32_t first = firstUnsent(view);
    // The test for 0 stops the loop from starting at number 0 when everything is sent.
    for (uint32_t n = first; first != 0 && n <= view.storage.lastNumber(); ++n) {
        const FiscalDocument* doc = view.storage.find(n);
        // Corrections and shift documents are passed over here, though exchange counts them among
        // the waiting documents.
        if (!doc || doc->code < 1 || doc->code > 4) continue;
        count[doc->code] += 1;
        sum[doc->code] += static_cast<uint64_t>(doc->sum());
    }
    Bytes out;
    put(out, count[1] + count[2] + count[3] + count[4], 4);
    for (int code = 1; code <= 4; ++code) {
        put(out, count[code], 4);
        put(out, sum[code], 6);
    }
    return binary(out);
}

FiscalAnswer StorageQueries::exchange(const View& view) const
{
    const uint32_t first = firstUnsent(view);
    // The answer is 13 bytes whether or not documents wait: two flags, the count, the first number
    // and its date, with zeros standing in for a missing date.
    Bytes out{static_cast<uint8_t>(first ? 1 : 0), 0};
    put(out, first ? view.storage.lastNumber() - first + 1 : 0, 2);
    put(out, first, 4);
    const FiscalDocument* oldest = first ? view.storage.find(first) : nullptr;
    if (oldest) putDate(out, oldest->time);
    else out.insert(out.end(), 5, 0);
    return binary(out);
}

std::optional<FiscalAnswer> StorageQueries::command(uint8_t command, const FieldList& f, const View& view) const
{
    // Maps each command to its exact argument size. A new case in the switch needs an entry here,
    // or the command returns nothing before reaching it; an entry without a case would get the A7h
    // answer.
    static const std::map<uint8_t, size_t> sizes = {{0x20, 0}, {0x33, 0}, {0x35, 0}, {0x38, 2}, {0x3A, 0}, {0x3B, 5},
                                                    {0x3D, 0}, {0x36, 1}, {0x37, 1}, {0x39, 0}, {0x40, 4}, {0x41, 4}, {0x50, 4}, {0xA7, 0}};
    auto size = sizes.find(command);
    if (size == sizes.end()) return std::nullopt;
    // No field counts as size 0, so commands without an argument also accept one empty field. The
    // reads of argument below depend on this check.
    if (f.size() > 1 || (f.empty() ? 0 : f[0].size()) != size->second) return FiscalAnswer::code(Result::INVALID_COMMAND_FORMAT);
    const Bytes argument = f.empty() ? Bytes{} : f[0];
    switch (command) {
    case 0x20: return exchange(view);
    case 0x33: {  // version text (16 bytes) and release flag
        Bytes out;
        putText(out, Fields::bytes("fn-emu-1.2.0"), 16);
        out.push_back(1);
        return binary(out);
    }
    case 0x35: return binary(Bytes{0, 0, 0, 0, 0, 0, 0, 0});  // no error recorded
    case 0x36: return sumCounters(argument, view);
    case 0x37: return countCounters(argument, view);
    case 0x39: return unsentCounters(view);
    case 0x38: return totals(argument, view);
    case 0x3A: return binary(Bytes{0, 4});                     // the storage takes format 1.2
    case 0x3B: {  // days of validity left from a date
        // The tm fields count years from 1900 and months from 0: byte 24 becomes 124, for 2024.
        // Hour and minute must be sent but are not used, and the day starts at local midnight.
        std::tm day{};
        day.tm_year = argument[0] + 100;
        day.tm_mon = argument[1] - 1;
        day.tm_mday = argument[2];
        day.tm_isdst = -1;
        if (argument[1] < 1 || argument[1] > 12 || argument[2] < 1 || argument[2] > 31)
            return FiscalAnswer::code(Result::INVALID_COMMAND_FORMAT);
        const std::time_t from = std::mktime(&day);
        // Part days are dropped, so 36 hours left count as 1. A date at or past the end gives 0
        // instead of a negative number, and the cap below fits two bytes.
        const long days = from >= validUntil ? 0 : static_cast<long>((validUntil - from) / 86400);
        Bytes out;
        put(out, static_cast<uint64_t>(std::min(days, 65535L)), 2);
        return binary(out);
    }
    case 0x3D: {  // documents the storage still takes, reserved, free memory (KiB)
        Bytes out;
        // The cap keeps the unsigned subtraction from wrapping: 25 documents leave 59975, and
        // 60000 or more leave 0.
        put(out, 60000 - std::min<uint32_t>(view.storage.lastNumber(), 60000), 2);
        put(out, 0, 2);
        put(out, 4096, 2);
        return binary(out);
    }
    case 0x40: return document(number32(argument), false, view);
    case 0x41: return ticket(number32(argument), view);
    case 0x50:
        // Tested after the argument size, so a malformed 50h gets the format error even while
        // extended reads are off.
        if (!extendedReads) return FiscalAnswer::code(Result::FN_UNKNOWN_COMMAND);
        return document(number32(argument), true, view);
    default: {  // A7h: the room the open receipt takes (bytes over 2048) and its marked positions
        // Both sums stay zero when no receipt is open. An unmarked item with a ten-byte name adds
        // 50 to the size and nothing to the marks.
        uint64_t size = 0, marks = 0;
        if (view.current && view.current->receipt())
            for (const auto& item : view.current->items) {
                size += 40 + item.name.size();
                if (item.marked) marks += 120 + item.markingCode.size();
            }
        Bytes out;
        put(out, size, 4);
        put(out, marks, 4);
        return binary(out);
    }
    }
}

std::optional<FiscalAnswer> StorageQueries::text(uint8_t c0, uint8_t c1, const FieldList& f, const View& view) const
{
    const bool errors = c0 == '0' && (c1 == '5' || c1 == '7');
    if (!errors && !(c0 == '0' && c1 == '6') && !(c0 == '3' && c1 == '3')) return std::nullopt;
    if (!f.empty()) return FiscalAnswer::code(Result::INVALID_COMMAND_FORMAT);
    const uint32_t first = firstUnsent(view);
    // The last sent document is the one before the first unsent, or the newest when nothing waits.
    // If it is not found, the storage's last document time is used below.
    const FiscalDocument* lastSent = view.storage.find(first ? first - 1 : view.storage.lastNumber());
    const std::string sentAt = dateTime(lastSent ? lastSent->time : view.storage.lastDocumentTime());
    if (errors) {
        // date-time, network, operator (or marking service) and storage errors, document, command,
        // the last document sent, bit 0: nothing waits to be sent
        return FiscalAnswer::fields({sentAt, "0", "0", "0", std::to_string(first), "0", sentAt, first ? "0" : "1"});
    }
    if (c0 == '0') return FiscalAnswer::fields({"0", sentAt, "0"});  // marking notices waiting, last sent, first waiting
    return FiscalAnswer::fields({"29", dateTime(validUntil)});        // registrations left, validity
}

std::optional<std::string> StorageQueries::control(const std::vector<std::string>& w)
{
    // Needs at least one word. Once the verb matches, a wrong subcommand or value ends in the
    // usage line and changes nothing.
    if (w[0] != "storage") return std::nullopt;
    char* end = nullptr;
    if (w.size() == 3 && w[1] == "extended" && (w[2] == "on" || w[2] == "off")) {
        extendedReads = w[2] == "on";
        return std::string("OK");
    }
    if (w.size() == 3 && w[1] == "unsent") {
        const long n = std::strtol(w[2].c_str(), &end, 10);
        if (!w[2].empty() && !*end && n >= 0 && n <= 1000000) {
            // A count of the newest documents, not a fixed starting number: with 3 set, a new
            // document 11 moves the first unsent from 8 to 9.
            unsent = static_cast<uint32_t>(n);
            return std::string("OK");
        }
    }
    return std::string("ERR usage: storage extended on|off | storage unsent COUNT");
}
