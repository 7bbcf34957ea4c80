#include "FiscalStorage.h"

#include "DeviceTime.h"
#include "JsonWriter.h"

#include <algorithm>
#include <functional>

void FiscalStorage::close(FiscalDocument& doc, std::time_t now)
{
    doc.number = ++lastDocument;
    doc.time = lastTime = now;
    doc.fiscalSign = static_cast<uint32_t>((doc.number * 2654435761u) ^ 0x5A5A1234u) | 1u;
}

namespace {

// The listing's name of a storage document's type.
std::string memoryType(int code)
{
    switch (code) {
    case 1: return "sell";
    case 2: return "sellReturn";
    case 5: return "openShift";
    case 6: return "closeShift";
    case 12: return "sellCorrection";
    case 13: return "sellReturnCorrection";
    default: return "other";  // purchases, their corrections, registration, archive closing, exchange status
    }
}

} // namespace

void FiscalStorage::keep(const FiscalDocument& doc)
{
    if (documents.size() >= KEPT) documents.pop_front();
    documents.push_back(doc);
    if (doc.number != 0)
        fiscalMemory.add({doc.number, memoryType(doc.code), doc.receipt() ? doc.sum() : 0, std::to_string(doc.fiscalSign),
                          doc.shift, doc.receipt() ? doc.receiptNumber : 0});
}

void FiscalStorage::printed(uint32_t number)
{
    for (auto it = documents.rbegin(); it != documents.rend(); ++it)
        if (it->number == number) {
            it->stage = FiscalDocument::Stage::Done;
            return;
        }
}

Bytes FiscalStorage::statusRecord(bool shiftOpen, bool archived) const
{
    Bytes record{static_cast<uint8_t>(archived ? 0x07 : 0x03), 0x00, 0x00, static_cast<uint8_t>(shiftOpen ? 1 : 0), 0x00};
    DeviceTime::appendStorage(record, lastTime);
    record.insert(record.end(), serialNumber.begin(), serialNumber.end());
    for (int i = 0; i < 4; ++i) record.push_back(static_cast<uint8_t>(lastDocument >> (8 * i)));
    return record;
}

const FiscalDocument* FiscalStorage::lastClosed() const
{
    for (auto it = documents.rbegin(); it != documents.rend(); ++it)
        if (it->number != 0) return &*it;
    return nullptr;
}

Bytes FiscalStorage::nextJournalPiece()
{
    const auto piece = static_cast<long>(std::min<size_t>(printedForm.size(), 200));
    Bytes chunk(printedForm.begin(), printedForm.begin() + piece);
    printedForm.erase(printedForm.begin(), printedForm.begin() + piece);
    return chunk;
}

const FiscalDocument* FiscalStorage::find(uint32_t number) const
{
    for (auto it = documents.rbegin(); it != documents.rend(); ++it)
        if (number != 0 && it->number == number) return &*it;
    return nullptr;
}

Bytes FiscalStorage::guidOf(const FiscalDocument& doc)
{
    for (const auto& a : doc.attributes)
        if (a.tag == 100 && (a.flags & 1)) return a.value;
    return {};
}

const FiscalDocument* FiscalStorage::findByGuid(const Bytes& guid) const
{
    for (auto it = documents.rbegin(); it != documents.rend(); ++it)
        if (it->number != 0 && !guid.empty() && guidOf(*it) == guid) return &*it;
    return nullptr;
}

std::string FiscalStorage::json(bool receiptsOnly, size_t count) const
{
    std::vector<const FiscalDocument*> chosen;
    for (auto it = documents.rbegin(); it != documents.rend() && chosen.size() < count; ++it)
        if (!receiptsOnly || it->receipt()) chosen.push_back(&*it);
    JsonWriter json;
    json.beginArray();
    for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) (*it)->toJson(json);
    json.endArray();
    return json.text();
}

std::optional<uint16_t> FiscalStorage::fault()
{
    if (errorCount == 0) return std::nullopt;
    if (errorCount > 0) --errorCount;
    return error;
}

void FiscalStorage::failNext(uint16_t code, int count)
{
    error = code;
    errorCount = count;
}

std::string FiscalStorage::lastJson(const std::function<bool(const FiscalDocument&)>& match) const
{
    for (auto it = documents.rbegin(); it != documents.rend(); ++it)
        if (match(*it)) {
            JsonWriter json;
            it->toJson(json);
            return json.text();
        }
    return "null";
}

std::string FiscalStorage::lastReceiptJson() const
{
    return lastJson([](const FiscalDocument& doc) { return doc.receipt(); });
}

std::string FiscalStorage::documentJson(uint32_t number) const
{
    return lastJson([number](const FiscalDocument& doc) { return number != 0 && doc.number == number; });
}
