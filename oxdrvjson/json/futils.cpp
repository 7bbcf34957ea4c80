/*
 * Converts between what tasks and the register exchange and what is printed: dates, receipt text,
 * tag records, coded numbers and pictures. The functions stand alone except for three pieces of
 * shared state, namely the font table and two lookup tables built on first use. load_font_metrics
 * fills the font table under a mutex, and align_text reads it through findFont, so text stays
 * unaligned until the metrics have been loaded. Receipt text is measured in UTF-8 characters but
 * cut at byte offsets, and sequenceLength ties the two together. Pictures are packed line by line,
 * and blocks are joined from those lines.
 */
#include "json/futils.h"

#include "classic/classic_interface.h"
#include "io/Encodings.h"
#include "log/Log.h"
#include "messages/GeneratedTables.h"

#include <spdlog/logger.h>

#include <ctime>
#include <iomanip>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace kkt_driver {

// Starts zeroed, so an unread entry has font 0 and no lookup for 1 to 9 finds it; a lookup for 0
// would match it.
std::array<FontMetrics, 9> g_fonts{};

namespace {

// Made on first use, so it is ready even for a caller that runs during static initialisation.
std::mutex& fontsMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Code page 866 byte by byte: 0 the empty text, ASCII itself, the rest UTF-8.
const std::array<std::string, 256>& cp866_to_utf8_table()
{
    // Built once, and the language makes that first call thread-safe. Entry 0 stays empty, so zero
    // bytes vanish from the decoded text.
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> t;
        // The counter is an int because an unsigned char could never reach 256 and the loop would
        // not end.
        for (int b = 1; b < 256; ++b)
            t[static_cast<std::size_t>(b)] =
                oxtools::Encodings::cp866_to_utf8(oxtools::cp866_string(1, static_cast<char>(b)));
        return t;
    }();
    return table;
}

// The length of the UTF-8 sequence a byte begins (1 for a byte that begins none).
std::size_t sequenceLength(unsigned char lead)
{
    // A lead byte 0xD0 gives 2. Continuation bytes 0x80 to 0xBF fall through to 1, so the result
    // is never 0 and loops that step by it always advance.
    if (lead >= 0xF0 && lead < 0xF8)
        return 4;
    if (lead >= 0xE0 && lead < 0xF0)
        return 3;
    if (lead >= 0xC0 && lead < 0xE0)
        return 2;
    return 1;
}

} // namespace

spdlog::logger& jsonLogger()
{
    // The static pointer shares ownership of the logger, which keeps the returned reference valid.
    static const std::shared_ptr<spdlog::logger> logger = oxtools::getLog("json_oxdrv");
    return *logger;
}

std::optional<FontMetrics> findFont(int font)
{
    const std::lock_guard lock(fontsMutex());
    for (const FontMetrics& f : g_fonts)
        if (f.font == font)
            return f;
    return std::nullopt;
}

std::int64_t convert_string_to_unixtime(const std::string& text, bool dateOnly)
{
    try {
        std::tm tm{};
        std::istringstream in(text);
        in >> std::get_time(&tm, dateOnly ? "%Y.%m.%d" : "%Y.%m.%d %H:%M:%S");
        // timegm ignores the machine's time zone: "2024.03.01" gives 1709251200 everywhere.
        return static_cast<std::int64_t>(timegm(&tm));
    } catch (...) {
        return 0;
    }
}

std::string convert_unix_time_to_string(std::int64_t seconds)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    // gmtime_r fills the local tm and not a shared buffer, so threads can convert at the same
    // time. 0 gives "1970-01-01T00:00:00Z".
    gmtime_r(&t, &tm);
    char text[64];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return std::string(text, n);
}

// "a;;b" gives "a", "", "b", or "a", "b" with skipEmpty. A delimiter at the very end adds no empty
// piece: "a;" gives just "a", and an empty text gives none.
std::vector<std::string> splitString(const std::string& text, char delimiter, bool skipEmpty)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t at = text.find(delimiter, start);
        const std::size_t end = at == std::string::npos ? text.size() : at;
        std::string piece = text.substr(start, end - start);
        if (!(skipEmpty && piece.empty()))
            pieces.push_back(std::move(piece));
        if (at == std::string::npos)
            break;
        start = at + 1;
    }
    return pieces;
}

std::size_t utf8Length(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); i += sequenceLength(static_cast<unsigned char>(text[i])))
        ++count;
    return count;
}

std::string align_text(const std::string& text, int font, const std::string& alignment)
{
    // Anything but "right" and "center" is returned unchanged, even when it is longer than the
    // line.
    if (font < 1 || font > 9 || (alignment != "right" && alignment != "center"))
        return text;
    const auto f = findFont(font);
    // Without metrics there is no line width to align to; the test also keeps the division below
    // from a zero width.
    if (!f || f->printWidth <= 0 || f->charWidth <= 0)
        return text;
    const std::size_t perLine = static_cast<std::size_t>(f->printWidth / f->charWidth);
    const std::size_t count = utf8Length(text);
    // Cut after perLine characters, not bytes, so no UTF-8 sequence is split. The min covers a
    // last sequence that the text breaks off.
    if (count > perLine) {
        std::size_t i = 0;
        for (std::size_t c = 0; c < perLine && i < text.size(); ++c)
            i += sequenceLength(static_cast<unsigned char>(text[i]));
        return text.substr(0, std::min(i, text.size()));
    }
    const std::size_t free = perLine - count;
    if (alignment == "right")
        return std::string(free, ' ') + text;
    // An odd space goes to the left: 5 free places become 3 before the text and 2 after.
    return std::string(free / 2 + free % 2, ' ') + text + std::string(free / 2, ' ');
}

// Call it repeatedly with the same position until that reaches the end of the text. maxChars must
// be at least 1: with 0 nothing is consumed and position never moves.
std::string next_line(const std::string& text, int& position, int maxChars, bool wordWrap)
{
    if (position < 0 || static_cast<std::size_t>(position) > text.size())
        throw std::out_of_range("next_line: position beyond the end of the text");
    const std::size_t start = static_cast<std::size_t>(position);
    std::size_t i = start;
    int counted = 0;
    std::size_t spaceRun = std::string::npos; // start of the latest run of spaces
    std::size_t wordStart = std::string::npos; // start of the latest word after a run of spaces
    bool inSpaces = false;
    while (i < text.size()) {
        // Tested before the next character is taken, so a rest of exactly maxChars characters
        // leaves the loop and is returned whole.
        if (counted == maxChars) {
            // A break at a run of spaces that would leave the line empty is
            // no break: the line is cut at the limit instead.
            if (wordWrap && wordStart != std::string::npos && spaceRun != std::string::npos && spaceRun < wordStart &&
                spaceRun > start) {
                // The spaces between the two lines are dropped: "ab cd ef" with a limit of 7
                // returns "ab cd" and moves position to 6, the "e".
                position = static_cast<int>(wordStart);
                return text.substr(start, spaceRun - start);
            }
            if (wordWrap && inSpaces && spaceRun != std::string::npos && spaceRun > start) {
                // The character that reached the limit was a space: the line
                // ends before that run, the next one after it.
                position = static_cast<int>(i);
                return text.substr(start, spaceRun - start);
            }
            // Without word wrap, or with no usable break, the cut falls at the limit: "abcdef"
            // with 4 gives "abcd" and position 4.
            position = static_cast<int>(i);
            return text.substr(start, i - start);
        }
        const bool space = text[i] == ' ';
        if (space && !inSpaces)
            spaceRun = i;
        if (!space && inSpaces)
            wordStart = i;
        inSpaces = space;
        i += sequenceLength(static_cast<unsigned char>(text[i]));
        if (i > text.size())
            i = text.size();
        ++counted;
    }
    position = static_cast<int>(text.size());
    return text.substr(start);
}

std::string get_tag_value_866(const std::vector<unsigned char>& record)
{
    // Also keeps size() - 4 below from wrapping around.
    if (record.size() <= 4)
        return {};
    // Low byte first: 05 01 is 261. A length beyond the record gives an empty text, and bytes
    // after the value are ignored.
    const std::size_t length = record[2] | (std::size_t{record[3]} << 8);
    if (length > record.size() - 4)
        return {};
    const auto& table = cp866_to_utf8_table();
    std::string text;
    for (std::size_t i = 4; i < 4 + length; ++i)
        text += table[record[i]];
    return text;
}

std::string numberText(std::string_view table, int number, bool* found)
{
    using Key = std::pair<std::string_view, int>;
    // Built once from the generated rows. emplace keeps the first of duplicate rows, and the maps
    // hold views and pointers, so the rows' texts must outlive them.
    static const auto index = [] {
        std::map<Key, const char*> exact;
        std::map<std::string_view, const char*> other;
        for (const auto& row : oxdrv::tables::jsonTexts()) {
            if (row.other)
                other.emplace(row.table, row.text);
            else
                exact.emplace(Key(row.table, row.number), row.text);
        }
        return std::make_pair(std::move(exact), std::move(other));
    }();
    if (found)
        *found = false;
    const auto e = index.first.find(Key(table, number));
    if (e != index.first.end()) {
        if (found)
            *found = true;
        return e->second;
    }
    const auto o = index.second.find(table);
    return o == index.second.end() ? std::string() : std::string(o->second);
}

std::string ofd_error_code_description(int code)
{
    return numberText("ofdError", code);
}

int load_font_metrics(classic_interface& ci)
{
    for (int n = 1; n <= 9; ++n) {
        ci.Set_FontType(n);
        if (ci.GetFontMetrics() != 0)
            continue;
        // The metrics are taken from ci before the lock, so readers never wait for the register.
        // Locking per entry means a reader may meet old and new fonts side by side, but no
        // half-written one.
        const FontMetrics metrics{n, ci.Get_PrintWidth(), ci.Get_CharWidth(), ci.Get_CharHeight()};
        const std::lock_guard lock(fontsMutex());
        g_fonts[static_cast<std::size_t>(n - 1)] = metrics;
    }
    // Also 0 when every query failed; the result does not tell whether any font was read.
    return 0;
}

// One byte per dot, rows one after another, line counted from 0. A line not wholly inside pixels
// gives an empty text.
std::string get_pix_line_data(const std::vector<unsigned char>& pixels, int width, int line)
{
    if (width <= 0 || line < 0 ||
        pixels.size() < static_cast<std::size_t>(width) * (static_cast<std::size_t>(line) + 1))
        return "";
    // At most 512 dots of a line are packed, while the row offset still uses the full width.
    const int n = std::min(width, 512);
    std::vector<unsigned char> bytes(static_cast<std::size_t>((n + 7) / 8), 0);
    const std::size_t row = static_cast<std::size_t>(width) * static_cast<std::size_t>(line);
    // The lowest bit is the leftmost dot: in a 10-dot line with dots 0 and 9 set, the two bytes
    // are 0x01 and 0x02.
    for (int k = 0; k < n; ++k)
        if (pixels[row + static_cast<std::size_t>(k)] != 0)
            bytes[static_cast<std::size_t>(k / 8)] |= static_cast<unsigned char>(1u << (k % 8));
    return oxtools::Encodings::data_to_hex(bytes, {false, false});
}

std::string get_pix_block_data(const std::vector<unsigned char>& pixels, int& firstLine, int& linesPerBlock,
                               bool& lastBlock, int& lineCount, int width, int totalLines)
{
    const int end = firstLine + linesPerBlock;
    lastBlock = end > totalLines;
    const int lastLine = lastBlock ? totalLines : end - 1;
    lineCount = lastLine - firstLine + 1;
    // Past the picture's end the text is empty, lastBlock is true and lineCount is 0 or less.
    if (firstLine > lastLine)
        return "";
    std::string hex;
    for (int line = firstLine; line <= lastLine; ++line)
        hex += get_pix_line_data(pixels, width, line - 1);
    return hex;
}

} // namespace kkt_driver
