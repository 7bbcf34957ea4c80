#include "Journal.h"

#include "Tlv.h"

#include <algorithm>

namespace {

constexpr uint16_t HEADER = 1;
constexpr uint16_t ADDITIONAL_TLVS = 7;
constexpr uint16_t CASHIER = 9;
constexpr uint16_t RECEIPT_TOTALS = 12;
constexpr uint16_t ITEM = 13;
constexpr uint16_t RECEIPT_TOTAL = 15;
constexpr uint16_t SHIFT_OPENING = 17;
constexpr uint16_t SHIFT_CLOSING = 19;
constexpr uint16_t REGISTRATION = 20;
constexpr uint16_t CLOSING = 21;
constexpr uint16_t STATE_REPORT = 23;
constexpr uint16_t MARKING_CODE = 55;
constexpr size_t CHECKSUM_AT = 4;
constexpr size_t MAX_RECORD = 8192;

// One record under construction: kind and length first, the checksum byte at 4, fields by offset.
class Record {
public:
    Record(uint16_t kind, size_t length) : bytes(length, 0) { put(0, kind, 2); }
    void put(size_t at, uint64_t value, int width)
    {
        if (bytes.size() < at + static_cast<size_t>(width)) bytes.resize(at + static_cast<size_t>(width), 0);
        for (int i = 0; i < width; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    }
    // A length (u16) at `at`, the text after it.
    void text(size_t at, const Bytes& t, size_t room)
    {
        const size_t n = std::min(t.size(), room);
        put(at, n, 2);
        if (bytes.size() < at + 2 + n) bytes.resize(at + 2 + n, 0);
        std::copy(t.begin(), t.begin() + static_cast<long>(n), bytes.begin() + static_cast<long>(at + 2));
    }
    void money(size_t at, int64_t kopecks) { put(at, static_cast<uint64_t>(kopecks) * 100, 8); }
    void time(size_t at, std::time_t t)
    {
        std::tm tm{};
        localtime_r(&t, &tm);
        const uint8_t parts[] = {static_cast<uint8_t>(tm.tm_hour), static_cast<uint8_t>(tm.tm_min), 0,
                                 static_cast<uint8_t>(tm.tm_year % 100), static_cast<uint8_t>(tm.tm_mon + 1),
                                 static_cast<uint8_t>(tm.tm_mday)};
        for (size_t i = 0; i < 6; ++i) put(at + i, parts[i], 1);
    }
    Bytes done()
    {
        put(2, bytes.size(), 2);
        unsigned sum = 53;
        for (size_t i = 0; i < bytes.size(); ++i)
            if (i != CHECKSUM_AT) sum += bytes[i];
        bytes[CHECKSUM_AT] = static_cast<uint8_t>((256 - sum % 256) % 256);
        return bytes;
    }

private:
    Bytes bytes;
};

// The journal's tax rate code of a device tax code (the fiscal data's 1199 less one).
uint16_t rateCode(int taxCode)
{
    return static_cast<uint16_t>(taxCode >= 1 && taxCode <= 6 ? taxCode - 1 : 5);
}

} // namespace

Bytes Journal::image(const FiscalDocument& doc, const Cashier& cashier) const
{
    std::vector<Bytes> records;
    auto add = [&records](Record r) { records.push_back(r.done()); };

    Record who(CASHIER, 105);
    who.put(13, static_cast<uint64_t>(doc.taxation), 1);
    who.text(17, cashier.name, 64);
    who.text(83, cashier.vatin, 18);
    who.put(103, doc.shift, 2);
    add(who);
    if (doc.receipt()) {
        for (const ReceiptItem& item : doc.items) {
            if (!item.fiscal()) continue;
            if (item.marked && !item.markingCode.empty()) {
                Record code(MARKING_CODE, 21);
                code.put(11, static_cast<uint64_t>(item.codeType < 0 ? 0 : item.codeType), 1);
                code.put(12, static_cast<uint64_t>(item.markingMode), 1);
                code.put(13, static_cast<uint64_t>(item.checkResult), 1);
                code.text(19, item.markingCode, MAX_RECORD - 21);
                add(code);
            }
            Record line(ITEM, 126);
            line.money(11, item.price);
            line.put(27, static_cast<uint64_t>(item.quantity), 8);
            line.money(43, item.sum);
            line.put(59, rateCode(item.taxCode), 2);
            line.money(61, item.taxSum);
            line.put(77, static_cast<uint64_t>(item.method), 1);
            line.put(79, static_cast<uint64_t>(item.object), 1);
            line.text(124, item.name, MAX_RECORD - 126);
            add(line);
        }
        Record total(RECEIPT_TOTAL, 19);
        total.money(11, doc.sum());
        add(total);
        Record sums(RECEIPT_TOTALS, 247);
        sums.put(11, doc.receiptNumber, 2);
        sums.time(13, doc.time);
        sums.money(19, doc.paidBy(0) - doc.change());
        const size_t payments[] = {35, 51, 67, 83};
        for (int type = 1; type <= 4; ++type) sums.money(payments[type - 1], doc.paidBy(type));
        const auto taxes = doc.taxSums();
        // 1102 20 %, 1103 10 %, 1106 20/120, 1107 10/110, 1104 0 %, 1105 none
        const std::pair<size_t, int> taxSlots[] = {{101, 1}, {119, 2}, {137, 3}, {155, 4}, {173, 5}, {191, 6}};
        for (const auto& [at, code] : taxSlots) sums.money(at, taxes.count(code) ? taxes.at(code) : 0);
        sums.put(239, doc.number, 4);
        sums.put(243, doc.fiscalSign, 4);
        add(sums);
        Bytes attributes;
        for (const DocumentAttribute& a : doc.attributes)
            if (!(a.flags & 1)) {
                const Bytes one = Tlv::encode(a.tag, a.value);
                if (11 + attributes.size() + one.size() > MAX_RECORD) break;  // a record holds 8192 bytes at most
                attributes.insert(attributes.end(), one.begin(), one.end());
            }
        if (!attributes.empty()) {  // the document's own attributes, after its positions
            Record extra(ADDITIONAL_TLVS, 11);
            for (size_t i = 0; i < attributes.size(); ++i) extra.put(11 + i, attributes[i], 1);
            add(extra);
        }
    } else if (doc.code == 5) {
        Record data(SHIFT_OPENING, 29);
        data.time(11, doc.time);
        data.put(21, doc.number, 4);
        data.put(25, doc.fiscalSign, 4);
        add(data);
    } else if (doc.code == 6) {
        Record data(SHIFT_CLOSING, 51);
        data.time(11, doc.time);
        data.put(17, 0, 2);
        data.time(27, doc.time);
        data.put(37, doc.number, 4);
        data.put(41, doc.fiscalSign, 4);
        add(data);
    } else if (doc.code == 7 || doc.code == 16 || doc.code == 8) {
        Record data(doc.code == 8 ? CLOSING : REGISTRATION, 27);
        data.time(11, doc.time);
        data.put(17, doc.number, 4);
        data.put(21, doc.fiscalSign, 4);
        add(data);
    } else if (doc.code == 11) {
        Record data(STATE_REPORT, 43);
        data.time(11, doc.time);
        data.time(25, doc.time);
        data.put(31, doc.number, 4);
        data.put(35, doc.fiscalSign, 4);
        add(data);
    }
    if (corrupt && !records.empty()) records.back()[CHECKSUM_AT] = static_cast<uint8_t>(records.back()[CHECKSUM_AT] + 1);
    Record header(HEADER, 24);
    header.put(15, unclosed ? 0xFFFF : records.size(), 2);
    header.put(19, static_cast<uint64_t>(doc.code), 2);
    Bytes out = header.done();
    for (const Bytes& r : records) out.insert(out.end(), r.begin(), r.end());
    return out;
}

std::optional<std::string> Journal::control(const std::vector<std::string>& w)
{
    if (w[0] != "journal") return std::nullopt;
    if (w.size() == 3 && (w[2] == "on" || w[2] == "off") && (w[1] == "corrupt" || w[1] == "unclosed")) {
        (w[1] == "corrupt" ? corrupt : unclosed) = w[2] == "on";
        return std::string("OK");
    }
    return std::string("ERR usage: journal corrupt on|off | journal unclosed on|off");
}
