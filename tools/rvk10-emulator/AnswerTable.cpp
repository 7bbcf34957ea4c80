/*
 * Turns text lines into answer rows and looks up the row for a query. Both load() and addRow() go
 * through parseRow(); answer() walks the rows from the front with matches(), so the position of a
 * row is its priority. Rows put in front are marked as added, which lets a caller ask for them
 * alone first and for the base rows later. Counted rows disappear after their last answer.
 */
#include "AnswerTable.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace {

std::string trim(const std::string& s)
{
    // The '\r' is cut as well, so text with CR LF line ends reads the same.
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Splits off the next blank-separated word.
std::string nextWord(std::string& rest)
{
    rest = trim(rest);
    size_t end = rest.find_first_of(" \t");
    std::string word = rest.substr(0, end);
    // The blanks stay at the start of the rest; the next call trims them.
    rest = end == std::string::npos ? std::string() : rest.substr(end);
    return word;
}

bool matches(const AnswerRow& row, uint8_t channel, const Bytes& query)
{
    if (row.channel != channel) return false;
    if (!row.command.empty()) {
        if (query.size() < row.command.size() || !std::equal(row.command.begin(), row.command.end(), query.begin()))
            return false;
    }
    // The arguments start after the command bytes. For a "*" row two bytes are skipped, or fewer
    // when the query is shorter, so the subtractions below cannot wrap: a one-byte query gives
    // from = 1 and no arguments.
    const size_t from = std::min(query.size(), row.command.empty() ? size_t(2) : row.command.size());
    switch (row.argsMatch) {
    case AnswerRow::Args::Any: return true;
    case AnswerRow::Args::Exact:
        return query.size() - from == row.args.size() && std::equal(row.args.begin(), row.args.end(), query.begin() + from);
    case AnswerRow::Args::Prefix:
        return query.size() - from >= row.args.size() && std::equal(row.args.begin(), row.args.end(), query.begin() + from);
    }
    return false;
}

} // namespace

bool AnswerTable::parseChannel(const std::string& name, uint8_t& channel)
{
    static const std::pair<const char*, uint8_t> names[] = {
        {"trapp", Channel::TR_APP}, {"fiscal", Channel::FISCAL}, {"tunnel", Channel::TUNNEL},
        {"system", Channel::SYSTEM}, {"events", Channel::PRINTER_EVENTS}, {"minipos", Channel::MINIPOS},
        {"boot", Channel::BOOT}, {"log", Channel::DEVICE_LOG},
    };
    for (const auto& [text, number] : names) {
        if (name == text) {
            channel = number;
            return true;
        }
    }
    // Any number can be given as one hexadecimal byte, e.g. "raw:F7" for the probe channel, which
    // has no name in the list.
    if (name.rfind("raw:", 0) == 0) {
        Bytes b;
        if (fromHex(name.substr(4), b) && b.size() == 1) {
            channel = b[0];
            return true;
        }
    }
    return false;
}

bool AnswerTable::parseRow(const std::string& line, AnswerRow& row, std::string& error)
{
    std::string rest = line;
    const std::string channel = nextWord(rest);
    const std::string command = nextWord(rest);
    const std::string args = nextWord(rest);
    const std::string result = nextWord(rest);
    // The data is the whole remainder of the line, so blanks inside it are kept; only leading and
    // trailing ones need an escape.
    const std::string data = trim(rest);
    if (result.empty()) {
        error = "expected: channel command args result [data]";
        return false;
    }
    if (!parseChannel(channel, row.channel)) {
        error = "unknown channel " + channel;
        return false;
    }
    if (command != "*" && (!fromHex(command, row.command) || row.command.size() != 2)) {
        error = "command must be two bytes in hexadecimal or *";
        return false;
    }
    if (args == "*") {
        row.argsMatch = AnswerRow::Args::Any;
    } else if (args == "-") {
        // "-" demands that nothing follows the command bytes, while "*" accepts whatever follows.
        row.argsMatch = AnswerRow::Args::Exact;
        row.args.clear();
    } else {
        std::string text = args;
        row.argsMatch = AnswerRow::Args::Exact;
        // A closing '*' asks for a prefix: "1;*" becomes the prefix "1;" and matches the arguments
        // "1;25;". A '*' after a backslash is not taken as this mark.
        if (text.size() > 1 && text.back() == '*' && text[text.size() - 2] != '\\') {
            row.argsMatch = AnswerRow::Args::Prefix;
            text.pop_back();
        }
        if (!unescape(text, row.args)) {
            error = "bad escape in args " + args;
            return false;
        }
    }
    Bytes code;
    if (!fromHex(result, code) || code.size() != 2) {
        error = "result must be a 16-bit code in hexadecimal (3030 = success)";
        return false;
    }
    // The first byte is the high one: "3130" gives 0x3130.
    row.result = static_cast<uint16_t>(code[0] << 8 | code[1]);
    if (!unescape(data, row.data)) {
        error = "bad escape in data";
        return false;
    }
    return true;
}

bool AnswerTable::load(const std::string& text, std::string& error, bool front)
{
    std::istringstream in(text);
    std::string line;
    // Rows are collected apart and inserted only after the last line has parsed, so a bad line
    // leaves the table as it was.
    std::vector<AnswerRow> loaded;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so that the number in an error fits the text.
        ++number;
        const std::string t = trim(line);
        if (t.empty() || t[0] == '#') continue;
        AnswerRow row;
        if (!parseRow(t, row, error)) {
            error = "line " + std::to_string(number) + ": " + error;
            return false;
        }
        row.added = front;
        loaded.push_back(std::move(row));
    }
    // The block keeps its own order in front as well: its first line becomes the first row tried.
    rows.insert(front ? rows.begin() : rows.end(), loaded.begin(), loaded.end());
    return true;
}

bool AnswerTable::addRow(const std::string& line, std::string& error, int count)
{
    AnswerRow row;
    if (!parseRow(line, row, error)) return false;
    row.remaining = count;
    row.added = true;
    rows.insert(rows.begin(), std::move(row));
    return true;
}

std::optional<AnswerRow> AnswerTable::answer(uint8_t channel, const Bytes& query, bool addedOnly)
{
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        if ((addedOnly && !it->added) || !matches(*it, channel, query)) continue;
        // The copy must be taken before the row may be erased. With remaining = 2 the first answer
        // leaves 1 and the second removes the row; -1 is never counted down.
        AnswerRow row = *it;
        if (it->remaining > 0 && --it->remaining == 0) rows.erase(it);
        return row;
    }
    return std::nullopt;
}
