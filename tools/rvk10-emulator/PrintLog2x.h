// What the protocol 2.x register prints, document by document: the lines of
// the document printing now (text lines of the host, the register's own lines
// of receipts and reports) and those of the last document it finished, which
// the host reads back line by line with their print attributes.
#pragma once

#include "Bytes.h"

#include <string>
#include <vector>

class PrintLog2x {
public:
    struct Line {
        Bytes text;              // the register's character table
        uint8_t font = 0;
        bool doubleWidth = false;
        bool doubleHeight = false;
        uint8_t spacing = 0;
        uint8_t brightness = 0;
    };

    // A line of the document printing now. Text with 09h before every character prints in double width.
    void print(Line line, const std::string& kind = "text");
    // A line of the register's own (receipts, reports).
    void print(const std::string& text) { print(Line{Bytes(text.begin(), text.end())}, "document"); }
    // The document ended: its lines are the last document's from now on.
    void finish();
    // The first (or the next) line of the last document as the line query answers it:
    // two reserved bytes, font, size code (1 double height, 4 double width, 5 both), spacing,
    // brightness, five reserved bytes, the text. False past the last line.
    bool readLine(bool first, Bytes& out);
    bool anyDocument() const { return finished; }
    std::string json() const;
    // Something printed that is no line of text (a picture, a barcode, a picture line), for the history.
    void note(const std::string& kind, const std::string& text, const std::string& type = "");
    // Everything printed since start from entry FROM on (the last 5000): n, kind (text: the host's
    // lines, document: the register's own, picture, barcode with its type), text and the line's attributes.
    std::string history(uint64_t from) const;

private:
    struct Entry {
        uint64_t n = 0;
        std::string kind;
        Line line;
        std::string type;   // a barcode's type
    };
    void keep(const std::string& kind, const Line& line, const std::string& type = "");
    std::vector<Entry> entries;
    uint64_t printedCount = 0;

    std::vector<Line> printing;
    std::vector<Line> last;
    bool finished = false;     // a document was finished since start
    size_t next = 0;           // the next line of the last document to read
};
