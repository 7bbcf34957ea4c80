#pragma once
// Helpers of the JSON tasks: dates, receipt lines (splitting, alignment,
// wrapping), fiscal tag texts in code page 866, the fiscal data operator's
// error texts, the register's font metrics and monochrome pictures packed
// into the hex lines of the graphics commands.

#include <array>
#include <optional>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace spdlog {
class logger;
}

namespace kkt_driver {

class classic_interface;

// One register font: its number (0: never read), print width and character
// width and height in dots.
struct FontMetrics {
    int font = 0;
    int printWidth = 0;
    int charWidth = 0;
    int charHeight = 0;
};

// Fonts 1 to 9 (entry n - 1 for font n), filled by "configure"; tasks on
// other threads read them through findFont, which takes the table's lock.
extern std::array<FontMetrics, 9> g_fonts;
// A copy of the entry of a font number, searched in order; none when none matches.
std::optional<FontMetrics> findFont(int font);

// The JSON interface's logger "json_oxdrv", made on first use.
spdlog::logger& jsonLogger();

// "%Y.%m.%d" (dateOnly) or "%Y.%m.%d %H:%M:%S", read as UTC; fields the text
// lacks stay zero; 0 on a failure.
std::int64_t convert_string_to_unixtime(const std::string& text, bool dateOnly);
// UTC, as its letter Z says: "%Y-%m-%dT%H:%M:%SZ".
std::string convert_unix_time_to_string(std::int64_t seconds);
std::vector<std::string> splitString(const std::string& text, char delimiter, bool skipEmpty);
// UTF-8 characters of a text (a byte that begins no sequence counts as one).
std::size_t utf8Length(std::string_view text);
std::string align_text(const std::string& text, int font, const std::string& alignment);
// The next line of at most maxChars characters from the byte offset position,
// which moves past it; throws std::out_of_range beyond the end of the text.
std::string next_line(const std::string& text, int& position, int maxChars, bool wordWrap);
// The value of one tag record (tag, length, value) as UTF-8 from code page 866.
std::string get_tag_value_866(const std::vector<unsigned char>& record);
std::string ofd_error_code_description(int code);
// The text of a number in a table of json_texts.tsv ("" when neither the
// number nor an "other" row is there); found is false for the "other" text.
std::string numberText(std::string_view table, int number, bool* found = nullptr);
// Fonts 1 to 9 into g_fonts; a font whose query fails keeps its entry.
int load_font_metrics(classic_interface& ci);
std::string get_pix_line_data(const std::vector<unsigned char>& pixels, int width, int line);
std::string get_pix_block_data(const std::vector<unsigned char>& pixels, int& firstLine, int& linesPerBlock,
                               bool& lastBlock, int& lineCount, int width, int totalLines);

} // namespace kkt_driver
