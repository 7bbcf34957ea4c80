#include "PrintLog2x.h"

#include "Cp866.h"
#include "JsonWriter.h"

namespace {

constexpr size_t MAX_LINES = 10000;  // lines a document keeps

} // namespace

void PrintLog2x::keep(const std::string& kind, const Line& line, const std::string& type)
{
    if (entries.size() >= 5000) entries.erase(entries.begin(), entries.begin() + 1000);
    entries.push_back(Entry{printedCount++, kind, line, type});
}

void PrintLog2x::note(const std::string& kind, const std::string& text, const std::string& type)
{
    keep(kind, Line{Bytes(text.begin(), text.end())}, type);
}

std::string PrintLog2x::history(uint64_t from) const
{
    JsonWriter j;
    j.beginArray();
    for (const Entry& e : entries) {
        if (e.n < from) continue;
        j.beginObject().key("n").value(static_cast<int64_t>(e.n)).key("kind").value(e.kind);
        j.key("text").value(Cp866::toUtf8(e.line.text)).key("font").value(static_cast<int>(e.line.font));
        j.key("doubleWidth").value(e.line.doubleWidth).key("doubleHeight").value(e.line.doubleHeight);
        if (!e.type.empty()) j.key("type").value(e.type);
        j.endObject();
    }
    return j.endArray().text();
}

void PrintLog2x::print(Line line, const std::string& kind)
{
    // 09h before each character: the line is printed in double width
    bool widened = line.text.size() >= 2 && line.text.size() % 2 == 0;
    for (size_t i = 0; widened && i < line.text.size(); i += 2) widened = line.text[i] == 0x09;
    if (widened) {
        Bytes plain;
        for (size_t i = 1; i < line.text.size(); i += 2) plain.push_back(line.text[i]);
        line.text = plain;
        line.doubleWidth = true;
    }
    keep(kind, line);
    if (printing.size() >= MAX_LINES) printing.erase(printing.begin());  // a document that never ends keeps its last lines
    printing.push_back(std::move(line));
}

void PrintLog2x::finish()
{
    last = std::move(printing);
    printing.clear();
    finished = true;
    next = 0;
}

bool PrintLog2x::readLine(bool first, Bytes& out)
{
    if (first) next = 0;
    if (next >= last.size()) return false;
    const Line& l = last[next++];
    const uint8_t size = static_cast<uint8_t>((l.doubleHeight ? 1 : 0) | (l.doubleWidth ? 4 : 0));
    out = {0x00, 0x00, l.font, size, l.spacing, l.brightness, 0, 0, 0, 0, 0};
    out.insert(out.end(), l.text.begin(), l.text.end());
    return true;
}

std::string PrintLog2x::json() const
{
    JsonWriter j;
    j.beginObject().key("printing").value(static_cast<int64_t>(printing.size())).key("last").beginArray();
    for (const Line& l : last) {
        j.beginObject().key("text").value(Cp866::toUtf8(l.text)).key("font").value(static_cast<int>(l.font));
        j.key("doubleWidth").value(l.doubleWidth).key("doubleHeight").value(l.doubleHeight);
        j.key("spacing").value(static_cast<int>(l.spacing)).key("brightness").value(static_cast<int>(l.brightness)).endObject();
    }
    return j.endArray().endObject().text();
}
