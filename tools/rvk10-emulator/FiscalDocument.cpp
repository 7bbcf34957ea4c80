/*
 * Works out the sums that follow from a document's contents and writes the document as JSON. sum()
 * is the base: remainder(), change() and the JSON's sum rest on it, set against the payments added
 * up in paid(). Nothing is cached, so a position, payment or tax added later counts in the next
 * call. toJson() writes the head and the attributes for any kind of document, and the positions,
 * payments and taxes for receipts alone.
 */
#include "FiscalDocument.h"

#include "Cp866.h"
#include "Decimal.h"
#include "JsonWriter.h"

namespace {

const char* kindName(int code)
{
    switch (code) {
    case 1: return "sell";
    case 2: return "sell-return";
    case 3: return "buy";
    case 4: return "buy-return";
    case 5: return "shift-opening";
    case 6: return "shift-closing";
    case 11: return "exchange-status";
    case 12: return "sell-correction";
    case 13: return "sell-return-correction";
    case 14: return "buy-correction";
    case 15: return "buy-return-correction";
    case 20: return "non-fiscal";
    default: return "other";
    }
}

const char* stageName(FiscalDocument::Stage stage)
{
    switch (stage) {
    case FiscalDocument::Stage::Forming: return "forming";
    case FiscalDocument::Stage::Printing: return "printing";
    case FiscalDocument::Stage::Done: return "done";
    case FiscalDocument::Stage::Cancelled: return "cancelled";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new stage is left out of it.
    return "";
}

std::string money(int64_t kopecks)
{
    return Decimal::fixed(kopecks, Decimal::MONEY);
}

} // namespace

int64_t FiscalDocument::sum() const
{
    // Once a total is registered it replaces the positions even when it is lower: positions of
    // 10050 with a total of 10000 leave 10000 to pay.
    if (totalRegistered) return total;
    int64_t s = 0;
    for (const auto& item : items)
        if (item.fiscal()) s += item.sum;
    return s;
}

int64_t FiscalDocument::paid() const
{
    int64_t s = 0;
    for (const auto& p : payments) s += p.sum;
    return s;
}

int64_t FiscalDocument::remainder() const
{
    // At most one of remainder() and change() is above zero. With a sum of 10000 and 15000 paid,
    // the rest is -5000, so this gives 0 and change() gives 5000.
    const int64_t rest = sum() - paid();
    return rest > 0 ? rest : 0;
}

int64_t FiscalDocument::change() const
{
    const int64_t over = paid() - sum();
    return over > 0 ? over : 0;
}

int64_t FiscalDocument::paidBy(int type) const
{
    int64_t s = 0;
    for (const auto& p : payments)
        if (p.type == type) s += p.sum;
    return s;
}

std::map<int, int64_t> FiscalDocument::taxSums() const
{
    std::map<int, int64_t> sums;
    for (const auto& item : items)
        if (item.fiscal()) sums[item.taxCode] += item.taxSum;
    // Replaces code by code, not the whole map. Positions giving {1: 2000, 2: 500} with a
    // registered {1: 1999} yield {1: 1999, 2: 500}.
    for (const auto& [code, sum] : taxes) sums[code] = sum;
    return sums;
}

void FiscalDocument::attributesJson(JsonWriter& json, const std::string& name, const std::vector<DocumentAttribute>& list)
{
    json.key(name).beginArray();
    for (const auto& a : list) {
        json.beginObject();
        json.key("tag").value(static_cast<int>(a.tag)).key("user").value((a.flags & 1) != 0);
        // Bit 1 means "not printed", so it is inverted here: flags 0 gives printed true, flags 2
        // or 3 gives false.
        json.key("printed").value((a.flags & 2) == 0);
        json.key("hex").value(toHex(a.value)).key("text").value(Cp866::toUtf8(a.value));
        json.endObject();
    }
    json.endArray();
}

// Writes one complete object, so the caller may have just written a key for it, as stateJson()
// does.
void FiscalDocument::toJson(JsonWriter& json) const
{
    json.beginObject();
    json.key("kind").value(kindName(code)).key("code").value(code);
    json.key("stage").value(stageName(stage)).key("electronic").value(electronic);
    json.key("number").value(number).key("receipt").value(receiptNumber).key("shift").value(shift);
    json.key("fiscalSign").value(fiscalSign).key("time").value(static_cast<int64_t>(time));
    if (receipt()) {
        json.key("taxation").value(taxation);
        json.key("sum").value(money(sum())).key("paid").value(money(paid()));
        json.key("change").value(money(change()));
        json.key("items").beginArray();
        for (const auto& item : items) {
            json.beginObject();
            json.key("name").value(Cp866::toUtf8(item.name));
            json.key("price").value(money(item.price));
            json.key("quantity").value(Decimal::format(item.quantity, Decimal::QUANTITY));
            json.key("sum").value(money(item.sum));
            json.key("tax").value(item.taxCode).key("taxSum").value(money(item.taxSum));
            json.key("method").value(item.method).key("object").value(item.object).key("form").value(item.form);
            json.key("department").value(item.department);
            if (item.marked) {
                json.key("markingCode").value(toHex(item.markingCode)).key("markingMode").value(item.markingMode);
                json.key("plannedStatus").value(item.plannedStatus).key("checkResult").value(item.checkResult);
                json.key("codeType").value(item.codeType).key("productId").value(Cp866::toUtf8(item.productId));
            }
            if (!item.codes.empty()) {
                json.key("codes").beginArray();
                for (const auto& code : item.codes) json.value(Cp866::toUtf8(code));
                json.endArray();
            }
            json.endObject();
        }
        json.endArray();
        json.key("payments").beginArray();
        for (const auto& p : payments) {
            json.beginObject();
            json.key("type").value(p.type).key("caption").value(Cp866::toUtf8(p.caption));
            json.key("sum").value(money(p.sum));
            json.endObject();
        }
        json.endArray();
        json.key("taxes").beginObject();
        // The loop's code hides the member of the same name. JSON keys must be strings, hence the
        // conversion.
        for (const auto& [code, sum] : taxSums()) json.key(std::to_string(code)).value(money(sum));
        json.endObject();
    }
    attributesJson(json, "attributes", attributes);
    if (!salesNotice.empty()) attributesJson(json, "salesNotice", salesNotice);
    json.endObject();
}
