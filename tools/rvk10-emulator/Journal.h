// The register's electronic journal of its last fiscal document: a header
// record (the record count and the document type) and typed records (the
// cashier and taxation, positions with their marking codes, the receipt's
// total and sums, the data of reports), each with its kind, its length and a
// checksum byte that makes 53 plus the sum of its bytes a multiple of 256.
// Money in ten-thousandths, quantities in millionths, date-times as hour,
// minute, 0, year − 2000, month, day. Faults: a broken checksum, a document
// that was not closed.
#pragma once

#include "Bytes.h"
#include "FiscalDocument.h"

#include <optional>
#include <string>
#include <vector>

class Journal {
public:
    struct Cashier {
        Bytes name;
        Bytes vatin;
    };

    // The journal image of a closed storage document.
    Bytes image(const FiscalDocument& doc, const Cashier& cashier) const;

    // journal corrupt on|off, journal unclosed on|off; nothing for other verbs.
    std::optional<std::string> control(const std::vector<std::string>& words);
    void clearFaults() { corrupt = unclosed = false; }

private:
    bool corrupt = false;    // the last record's checksum is wrong
    bool unclosed = false;   // the header tells a document that was not closed (count FFFFh)
};
