#include "Templates2x.h"

#include "JsonWriter.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint8_t OK = 0x00;
constexpr uint8_t INCORRECT_DATA = 0x46;
constexpr uint8_t INVALID_COMMAND_FORMAT = 0xF2;  // no such row: the host's reading ends here

} // namespace

uint8_t Templates2x::command(const Bytes& c, Bytes& out)
{
    if (c.size() < 8 || c[2] != 0x14 || (c[1] != 0x00 && c[1] != 0x01)) return INCORRECT_DATA;
    const int kind = c[3];
    const size_t row = static_cast<size_t>(c[4] | c[5] << 8);
    auto rows = kinds.find(kind);
    if (rows == kinds.end() || row < 1 || row > rows->second.size()) return INVALID_COMMAND_FORMAT;
    Row& lines = rows->second[row - 1];
    const size_t first = c[6];
    if (c[1] == 0x00) {  // read: first line, line count (0 and 0: the probe, which tells the line count at 16)
        const size_t count = c[7];
        if (first == 0 && count == 0) {
            out.assign(15, 0);
            out[14] = static_cast<uint8_t>(lines.size() - 1);
            return OK;
        }
        if (first >= lines.size()) return INVALID_COMMAND_FORMAT;
        const size_t last = std::min({lines.size() - 1, first + std::max<size_t>(count, 1) - 1, first + PART_LINES - 1});
        out = {0x00, static_cast<uint8_t>(last)};
        for (size_t i = first; i <= last; ++i) out.insert(out.end(), lines[i].begin(), lines[i].end());
        return OK;
    }
    // write: first and last line, their bytes
    if (c.size() < 9) return INCORRECT_DATA;
    const size_t last = c[7];
    const Bytes data(c.begin() + 8, c.end());
    if (last < first || last >= lines.size() || data.size() != (last - first + 1) * LINE) return INCORRECT_DATA;
    for (size_t i = first; i <= last; ++i)
        lines[i].assign(data.begin() + static_cast<long>((i - first) * LINE), data.begin() + static_cast<long>((i - first + 1) * LINE));
    return OK;
}

void Templates2x::blank()
{
    for (auto& [kind, rows] : kinds)
        for (Row& row : rows)
            for (Bytes& line : row) std::fill(line.begin(), line.end(), 0);
}

std::optional<std::string> Templates2x::control(const std::vector<std::string>& w)
{
    if (w[0] == "templates-2x" && w.size() == 1) {
        JsonWriter j;
        j.beginObject();
        for (const auto& [kind, rows] : kinds) {
            j.key(std::to_string(kind)).beginArray();
            for (const Row& row : rows) {
                j.beginArray();
                for (const Bytes& line : row) j.value(toHex(line));
                j.endArray();
            }
            j.endArray();
        }
        return "OK " + j.endObject().text();
    }
    if (w[0] != "template-2x") return std::nullopt;
    long v[3] = {};
    for (size_t i = 0; i < 3 && i + 1 < w.size(); ++i) {
        char* end = nullptr;
        v[i] = std::strtol(w[i + 1].c_str(), &end, 10);
        if (w[i + 1].empty() || *end) v[i] = -1;
    }
    if (w.size() != 4 || v[0] < 1 || v[0] > 255 || v[1] < 0 || v[1] > 100 || v[2] < 0 || v[2] > 200)
        return std::string("ERR usage: template-2x KIND ROWS LINES");
    std::vector<Row>& rows = kinds[static_cast<int>(v[0])];
    rows.assign(static_cast<size_t>(v[1]), Row{});
    for (size_t r = 0; r < rows.size(); ++r)
        for (long l = 0; l <= v[2]; ++l) {
            Bytes line(LINE);
            for (size_t i = 0; i < LINE; ++i) line[i] = static_cast<uint8_t>(v[0] * 64 + r * 16 + static_cast<size_t>(l) * 4 + i);
            rows[r].push_back(line);
        }
    if (rows.empty()) kinds.erase(static_cast<int>(v[0]));
    return std::string("OK");
}
