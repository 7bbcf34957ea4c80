// The register's receipt printer: prints text lines, picture lines and QR codes
// into its print log and refuses while the paper is out or the cover is open.
#pragma once

#include "Bytes.h"
#include "PrintLog.h"

#include <optional>
#include <string>
#include <vector>

class Printer {
public:
    using FieldList = std::vector<Bytes>;
    static constexpr long LINE_WIDTH = 576;  // pixels

    // The printing commands (fields as sent); each answers Result::OK or a refusal.
    uint16_t text(const FieldList& f);
    uint16_t picture(const FieldList& f);
    uint16_t qr(const FieldList& f);
    // A printout of its own kind (report, cliche part, journal piece...).
    uint16_t print(const std::string& kind, const std::string& text);
    // The refusal of the next printing command, or nothing when it prints (a
    // page of the paper left after `paper-out on AFTER` is used up).
    std::optional<uint16_t> fault();
    // The printer status fields: bits (1 cover open, 2 no paper), paper near its end.
    std::vector<std::string> status() const;

    PrintLog& log() { return printed; }
    const PrintLog& log() const { return printed; }

    // paper-out on|off [AFTER], cover-open on|off; nothing for other verbs.
    std::optional<std::string> control(const std::vector<std::string>& words);
    void clearFaults();

private:
    bool paperOut = false;
    int paperLeft = 0;
    bool coverOpen = false;
    PrintLog printed;
};
