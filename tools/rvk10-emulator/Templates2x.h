// The document templates of the protocol 2.x register (kinds 1 and 2): rows of
// lines (line 0 to the row's line count), read and written in parts of
// consecutive lines (51h 00h / 51h 01h). A test fills them on the control port.
#pragma once

#include "Bytes.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

class Templates2x {
public:
    static constexpr size_t LINE = 16;           // bytes of a template line
    static constexpr size_t PART_LINES = 3;      // lines a read answers at most

    // 51h 00h 14h kind row(2, LE) first count / 51h 01h 14h kind row(2, LE) first last bytes:
    // the register's error code and the answer data.
    uint8_t command(const Bytes& command, Bytes& out);
    // Every line blank (a new firmware's templates); the rows stay.
    void blank();

    // template-2x KIND ROWS LINES, templates-2x; nothing for other verbs.
    std::optional<std::string> control(const std::vector<std::string>& words);

private:
    using Row = std::vector<Bytes>;
    std::map<int, std::vector<Row>> kinds;
};
