#include "PrintLog.h"

#include "JsonWriter.h"

PrintLog::Entry& PrintLog::add(std::string kind, std::string text)
{
    if (entries.size() >= limit) {
        entries.pop_front();
        ++base;
    }
    entries.push_back({std::move(kind), std::move(text), {}});
    return entries.back();
}

PrintLog::Entry* PrintLog::last(const std::string& kind)
{
    if (entries.empty() || entries.back().kind != kind) return nullptr;
    return &entries.back();
}

std::string PrintLog::json(uint64_t from) const
{
    JsonWriter json;
    json.beginArray();
    for (uint64_t n = from < base ? base : from; n < next(); ++n) {
        const Entry& e = entries[static_cast<size_t>(n - base)];
        json.beginObject();
        json.key("n").value(static_cast<int64_t>(n)).key("kind").value(e.kind).key("text").value(e.text);
        for (const auto& [name, number] : e.numbers) json.key(name).value(number);
        json.endObject();
    }
    json.endArray();
    return json.text();
}
