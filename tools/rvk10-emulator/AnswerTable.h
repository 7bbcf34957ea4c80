// The register's answers: rows of (channel, command, arguments) -> (result
// code, answer data), read from text. The first row that matches a query answers it.
#pragma once

#include "Bytes.h"

#include <optional>
#include <string>

// Channel numbers of the protocol 5.0 link.
namespace Channel {
constexpr uint8_t TR_APP = 0xC2;
constexpr uint8_t FISCAL = 0xC3;
constexpr uint8_t TUNNEL = 0xC4;
constexpr uint8_t SYSTEM = 0xC5;
constexpr uint8_t PRINTER_EVENTS = 0xC7;
constexpr uint8_t MINIPOS = 0xC9;
constexpr uint8_t BOOT = 0xE0;
constexpr uint8_t DEVICE_LOG = 0xF5;
constexpr uint8_t PROBE = 0xF7;
} // namespace Channel

struct AnswerRow {
    uint8_t channel = 0;
    Bytes command;          // the two command bytes (empty: any command)
    enum class Args { Any, Exact, Prefix } argsMatch = Args::Any;
    Bytes args;             // the bytes after the command bytes (fields with their ';')
    uint16_t result = 0x3030;
    Bytes data;             // answer data after the result code
    int remaining = -1;     // rows added for a number of answers; -1 = for ever
    bool added = false;     // put in front (table files, control commands): wins over the register's state
};

class AnswerTable {
public:
    // Parses rows ("channel command args result data", '#' comments); returns
    // false with an error text naming the line on a malformed row. Rows put in
    // front count as added rows; the others are the base rows, which the
    // register's own state overrides for the commands it implements.
    bool load(const std::string& text, std::string& error, bool front = false);
    // One row in the table's text form, put before the others.
    bool addRow(const std::string& line, std::string& error, int count = -1);
    // The answer to a query: the first matching row (a counted row is used up);
    // with addedOnly only the rows put in front are looked at.
    std::optional<AnswerRow> answer(uint8_t channel, const Bytes& query, bool addedOnly = false);
    size_t size() const { return rows.size(); }

    static bool parseChannel(const std::string& name, uint8_t& channel);

private:
    static bool parseRow(const std::string& line, AnswerRow& row, std::string& error);
    std::vector<AnswerRow> rows;
};
