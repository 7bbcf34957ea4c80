// The picture memory of the protocol 2.x register: pictures stored line by
// line (the lines of one picture all of one width), read back line by line,
// printed by number, and the memory's status.
#pragma once

#include "Bytes.h"

#include <optional>
#include <string>
#include <vector>

class Pictures2x {
public:
    static constexpr size_t CAPACITY = 65536;  // bytes of lines

    struct Picture {
        Bytes lines;  // row after row
        size_t width = 0;
        size_t height() const { return width ? lines.size() / width : 0; }
    };

    // Register error code (0: done) of appending a line to the open picture (opened by its first line).
    uint8_t addLine(const Bytes& line);
    // The open picture closed: its number (1, 2, ...); nothing when none is open.
    std::optional<int> close();
    // Picture n (1-based) chosen for reading; nothing when there is none.
    const Picture* select(int n);
    // The next line of the chosen picture; nothing past its end.
    std::optional<Bytes> nextLine();
    const Picture* find(int n) const;
    void clear();
    size_t freeBytes() const;
    size_t count() const { return stored.size(); }
    bool pictureOpen() const { return open.width != 0; }
    std::string json() const;

private:
    std::vector<Picture> stored;
    Picture open;
    const Picture* reading = nullptr;
    size_t readLine = 0;
};
