/*
 * Turns the registration and the kept documents into TLV data and hands it out over several
 * commands. A 45h renders the whole document at once, keeps the bytes and answers only type and
 * size; the 46h calls then cut pieces off the front until nothing is left. The registration has
 * its own list and index, filled by beginRegistration and stepped by 47h, so the two readings do
 * not disturb each other.
 */
#include "StorageDownloads.h"

#include "Registration.h"
#include "Tlv.h"

#include <algorithm>
#include <cstdlib>

namespace {

using namespace Result;

// Low byte first, with bits above the width dropped: little(600, 2) gives 58h 02h. The width must
// not exceed 8.
Bytes little(uint64_t value, int width)
{
    Bytes out;
    for (int i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return out;
}

// A whole number without its high zero bytes (at least one byte), as money and counts travel.
Bytes variable(uint64_t value)
{
    // The low byte goes in before the loop, so zero still yields one byte; 256 yields 00h 01h.
    Bytes out{static_cast<uint8_t>(value & 0xFF)};
    for (value >>= 8; value; value >>= 8) out.push_back(static_cast<uint8_t>(value & 0xFF));
    return out;
}

// A quantity in millionths: six decimal places, then the number.
Bytes quantity(int64_t millionths)
{
    // A quantity of 1.5 arrives as 1500000 and leaves as 06h 60h E3h 16h.
    Bytes out{6};
    const Bytes digits = variable(static_cast<uint64_t>(millionths));
    out.insert(out.end(), digits.begin(), digits.end());
    return out;
}

void add(Bytes& out, uint16_t tag, const Bytes& value)
{
    const Bytes tlv = Tlv::encode(tag, value);
    out.insert(out.end(), tlv.begin(), tlv.end());
}

// The fiscal sign as the document carries it: the kind of document, 04h, the sign high byte first.
Bytes sign(int type, uint32_t value)
{
    // The remainder keeps the first byte within 30h to 3Fh: type 3 gives 33h, type 31 gives 3Fh.
    return Bytes{static_cast<uint8_t>(0x30 + type % 16), 0x04, static_cast<uint8_t>(value >> 24),
                 static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

// Device tax codes and the tags of their receipt sums: 20 %, 10 %, 20/120, 10/110, 0 %, none.
constexpr int TAX_CODES[] = {1, 2, 3, 4, 5, 6};
// Paired with TAX_CODES by index, so both lists must change together, along with the fixed count
// of six in documentTlv.
constexpr uint16_t TAX_TAGS[] = {1102, 1103, 1106, 1107, 1104, 1105};

// The tags are packed one after another; documentTlv wraps the result as the value of one tag
// 1059.
Bytes item(const ReceiptItem& position)
{
    Bytes out;
    add(out, 1030, position.name);
    add(out, 1079, variable(static_cast<uint64_t>(position.price)));
    add(out, 1023, quantity(position.quantity));
    add(out, 1043, variable(static_cast<uint64_t>(position.sum)));
    add(out, 1199, Bytes{static_cast<uint8_t>(position.taxCode)});
    add(out, 1200, variable(static_cast<uint64_t>(position.taxSum)));
    add(out, 1214, Bytes{static_cast<uint8_t>(position.method)});
    if (position.object) add(out, 1212, Bytes{static_cast<uint8_t>(position.object)});
    return out;
}

} // namespace

// The order of the add and requisite calls is the order in which the host reads the tags. A code
// without a storage type also gives an empty result, which 45h reports as no more data.
Bytes StorageDownloads::documentTlv(uint32_t number, const StorageQueries::View& view)
{
    const Registration& r = view.registration;
    // The registration returns a complete TLV, header included, so it is copied as it is; a tag it
    // lacks adds nothing.
    auto requisite = [&r](Bytes& out, uint16_t tag) {
        if (auto tlv = r.parameter(tag)) out.insert(out.end(), tlv->begin(), tlv->end());
    };
    Bytes out;
    if (number == 1) {  // the registration report: the registration's parameters
        for (const Bytes& tlv : r.parameters()) out.insert(out.end(), tlv.begin(), tlv.end());
        add(out, 1012, little(static_cast<uint64_t>(r.registeredAt()), 4));
        add(out, 1040, little(1, 4));
        add(out, 1041, Fields::bytes(view.storage.serial()));
        add(out, 1077, sign(1, 0x12345678u));
        return out;
    }
    const FiscalDocument* doc = view.storage.find(number);
    const int type = doc ? StorageQueries::documentType(doc->code) : 0;
    if (!doc || type == 0) return out;
    requisite(out, 1018);
    requisite(out, 1048);
    add(out, 1012, little(static_cast<uint64_t>(doc->time), 4));
    add(out, 1038, little(doc->shift, 4));
    if (doc->receipt()) {
        add(out, 1042, little(doc->receiptNumber, 4));
        // Codes 12 to 15 fold onto the range of codes 1 to 4: 13 becomes 2.
        add(out, 1054, Bytes{static_cast<uint8_t>(doc->code <= 4 ? doc->code : doc->code - 11)});
        if (doc->taxation) add(out, 1055, Bytes{static_cast<uint8_t>(doc->taxation)});
        for (const auto& position : doc->items)
            if (position.fiscal()) add(out, 1059, item(position));
        add(out, 1020, variable(static_cast<uint64_t>(doc->sum())));
        add(out, 1031, variable(static_cast<uint64_t>(doc->paidBy(0) - doc->change())));
        const uint16_t payments[] = {1081, 1215, 1216, 1217};
        // This type hides the document's type only inside the loop; the sign at the end uses the
        // outer one. Zero payments are written too, unlike zero taxes below.
        for (int type = 1; type <= 4; ++type)
            add(out, payments[type - 1], variable(static_cast<uint64_t>(doc->paidBy(type))));
        const auto taxes = doc->taxSums();
        for (size_t i = 0; i < 6; ++i) {
            auto tax = taxes.find(TAX_CODES[i]);
            if (tax != taxes.end() && tax->second != 0) add(out, TAX_TAGS[i], variable(static_cast<uint64_t>(tax->second)));
        }
        for (const auto& a : doc->attributes)
            if (!(a.flags & 1)) add(out, a.tag, a.value);  // user attributes stay with the register
    }
    requisite(out, 1037);
    add(out, 1040, little(doc->number, 4));
    add(out, 1041, Fields::bytes(view.storage.serial()));
    add(out, 1077, sign(type, doc->fiscalSign));
    return out;
}

// The old list is dropped before the number is checked, so after a refused request 47h finds
// nothing to read.
FiscalAnswer StorageDownloads::beginRegistration(uint8_t number, const StorageQueries::View& view)
{
    parameters.clear();
    nextParameter = 0;
    if (number != view.registration.number()) return FiscalAnswer::code(FN_NO_MORE_DATA);
    parameters = view.registration.parameters();
    return FiscalAnswer::fields(std::vector<Bytes>{Bytes{}});
}

std::optional<FiscalAnswer> StorageDownloads::command(uint8_t command, const FieldList& f, const StorageQueries::View& view)
{
    if (command != 0x45 && command != 0x46 && command != 0x47) return std::nullopt;
    const size_t size = f.empty() ? 0 : f[0].size();
    if (f.size() > 1 || size != (command == 0x45 ? 4u : 0u)) return FiscalAnswer::code(INVALID_COMMAND_FORMAT);
    if (command == 0x45) {
        const Bytes& a = f[0];
        // The top byte is widened before the shift, since 80h or more shifted by 24 would not fit
        // a signed int.
        const uint32_t number = static_cast<uint32_t>(a[0] | a[1] << 8 | a[2] << 16 | static_cast<uint32_t>(a[3]) << 24);
        document = documentTlv(number, view);
        if (document.empty()) return FiscalAnswer::code(FN_NO_MORE_DATA);
        const FiscalDocument* doc = view.storage.find(number);
        const int type = doc ? StorageQueries::documentType(doc->code) : 1;
        Bytes out = little(static_cast<uint64_t>(type), 2);
        const Bytes length = little(document.size(), 2);
        out.insert(out.end(), length.begin(), length.end());
        // The size was taken before this cut. 500 bytes keep 480, 480 keep 240, and a document of
        // a single piece keeps nothing, so its first 46h already answers no more data.
        if (shortDocuments > 0) {  // the announced size stays; the last piece never comes
            --shortDocuments;
            const size_t last = document.size() % PIECE ? document.size() % PIECE : PIECE;
            document.resize(document.size() - std::min(last, document.size()));
        }
        return FiscalAnswer::fields(std::vector<Bytes>{out});
    }
    if (command == 0x46) {
        if (document.empty()) return FiscalAnswer::code(FN_NO_MORE_DATA);
        const size_t piece = std::min(document.size(), PIECE);
        Bytes out(document.begin(), document.begin() + static_cast<long>(piece));
        // Erased only after the copy; 500 bytes come out as 240, 240 and 20.
        document.erase(document.begin(), document.begin() + static_cast<long>(piece));
        return FiscalAnswer::fields(std::vector<Bytes>{out});
    }
    if (nextParameter >= parameters.size()) return FiscalAnswer::code(FN_NO_MORE_DATA);
    return FiscalAnswer::fields(std::vector<Bytes>{parameters[nextParameter++]});
}

std::optional<std::string> StorageDownloads::control(const std::vector<std::string>& w)
{
    if (w.size() < 2 || w[0] != "storage" || w[1] != "short-document") return std::nullopt;
    char* end = nullptr;
    // strtol runs only with exactly three words; otherwise end stays null, and the word count
    // tested first below keeps it from being read.
    const long n = w.size() == 3 ? std::strtol(w[2].c_str(), &end, 10) : -1;
    if (w.size() != 3 || w[2].empty() || *end || n < 0 || n > 1000000)
        return std::string("ERR usage: storage short-document COUNT");
    shortDocuments = static_cast<int>(n);
    return std::string("OK");
}
