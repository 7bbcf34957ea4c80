// What the fiscal storage answers about its documents, counters, version,
// validity and exchange: the storage commands (34h and a command byte, one
// binary argument) and the text queries of the fiscal channel built on them.
// Money in the binary answers is little-endian hundredths, dates five bytes
// (year − 2000, month, day, hour, minute).
#pragma once

#include "Bytes.h"
#include "FiscalAnswer.h"
#include "FiscalStorage.h"
#include "Registration.h"
#include "Totals.h"

#include <ctime>
#include <optional>
#include <string>
#include <vector>

class StorageQueries {
public:
    using FieldList = std::vector<Bytes>;

    // What the register knows at the moment of a query.
    struct View {
        const FiscalStorage& storage;
        const Registration& registration;
        const Totals& shift;
        const Totals& life;
        const FiscalDocument* current;   // the document being formed, or null
        std::time_t now;
        uint32_t shiftNumber;            // the open or the last shift
    };

    explicit StorageQueries(std::time_t created) : validUntil(created + 500L * 86400) {}

    // Storage command 34h + `command` with its one argument; nothing when it is not one of these.
    std::optional<FiscalAnswer> command(uint8_t command, const FieldList& f, const View& view) const;
    // Text queries 30h 35h, 30h 36h, 30h 37h, 33h 33h; nothing for other commands.
    std::optional<FiscalAnswer> text(uint8_t c0, uint8_t c1, const FieldList& f, const View& view) const;

    // The first number of the documents not yet sent to the data operator (0: all sent).
    uint32_t firstUnsent(const View& view) const;

    // storage [extended on|off | unsent COUNT]; nothing for other verbs.
    std::optional<std::string> control(const std::vector<std::string>& words);

    // The storage's document type of a register document code (3 receipt, 31 correction, 2, 5, 21 ...).
    static int documentType(int code);

private:
    FiscalAnswer document(uint32_t number, bool extended, const View& view) const;
    FiscalAnswer ticket(uint32_t number, const View& view) const;
    FiscalAnswer totals(const Bytes& argument, const View& view) const;
    // 36h: the sum counters of all four receipt types; 37h: their receipt and correction counts.
    FiscalAnswer sumCounters(const Bytes& argument, const View& view) const;
    FiscalAnswer countCounters(const Bytes& argument, const View& view) const;
    // 39h: the receipts not yet sent to the data operator, by receipt type.
    FiscalAnswer unsentCounters(const View& view) const;
    FiscalAnswer exchange(const View& view) const;
    Bytes registrationReport(const View& view) const;
    // The body of a registration (1), re-registration (11) or archive closing (6) report.
    Bytes registrationBody(int type, const View& view) const;

    std::time_t validUntil;
    bool extendedReads = true;     // command 50h known
    uint32_t unsent = 0;           // the last documents not sent to the data operator
};
