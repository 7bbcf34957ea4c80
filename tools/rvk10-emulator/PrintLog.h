// What the register printed, in order, kept so that a test can read it through
// the control port: text lines, barcodes, pictures, cliche parts, reports and
// the ends of documents. The oldest entries go once the log is full; entry
// numbers keep counting.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

class PrintLog {
public:
    struct Entry {
        std::string kind;   // "text", "barcode", "picture", "cliche", "report", "document", ...
        std::string text;   // UTF-8
        std::vector<std::pair<std::string, int64_t>> numbers;
    };

    explicit PrintLog(size_t limit = 20000) : limit(limit) {}

    Entry& add(std::string kind, std::string text);
    // The last entry when it is of this kind (pictures come in several commands).
    Entry* last(const std::string& kind);
    // Number of the next entry.
    uint64_t next() const { return base + entries.size(); }
    // The entries from number `from` on as a JSON array of objects with "n", "kind", "text" and the numbers.
    std::string json(uint64_t from) const;

private:
    size_t limit;
    uint64_t base = 0;
    std::deque<Entry> entries;
};
