// The register's checks of marking codes, run by its firmware with the
// marking server: a check begun (without waiting, or waiting up to a time-out),
// its status polled until the server's answer is there, then the code accepted
// or declined; accepted codes and their results stay in the storage's table
// until it is cleared. The server's answers are what a test set.
#pragma once

#include "Bytes.h"
#include "FiscalAnswer.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

class MarkingChecks {
public:
    using FieldList = std::vector<Bytes>;

    // 55h 40h begin (mode, code, TLVs), 55h 45h begin and wait (mode, code, TLVs, time-out),
    // 55h 41h status, 55h 42h accept "1" / decline "0", 55h 43h clear the table,
    // 55h 44h cancel, 55h 50h ping the server, 55h 51h the server's status.
    std::optional<FiscalAnswer> command(uint8_t c1, const FieldList& f, bool shiftOpen);
    // The storage's side of a check the host runs with the marking server itself (storage
    // commands B1h begin, B5h form the request, B6h the server's answer, B2h accept or
    // decline, B3h clear); nothing for other storage commands.
    static bool isStorageCommand(uint8_t command)
    {
        return command == 0xB1 || command == 0xB2 || command == 0xB3 || command == 0xB5 || command == 0xB6;
    }
    std::optional<FiscalAnswer> storageCommand(uint8_t command, const FieldList& f, bool shiftOpen);
    // Whether a marked position may carry the code: accepted before, or checks are not enforced.
    bool allows(const Bytes& code) const;

    // marking [strict on|off | result N | offline N | error CODE | polls N | server CODE]; nothing for other verbs.
    std::optional<std::string> control(const std::vector<std::string>& words);

private:
    struct Check {
        Bytes code;
        int mode = 0;
        Bytes attributes;
        int pollsLeft = 0;
        bool sent = false;       // the request went to the server
        bool answered = false;   // the server's answer reached the storage (B6h)
    };
    std::vector<std::string> status() const;
    std::string json() const;

    std::optional<Check> current;
    std::map<Bytes, int> accepted;     // code -> check result (tag 2106)
    bool strict = false;               // marked positions need a code accepted before
    int offlineResult = 3;             // the storage's own result: code checked, valid
    int onlineResult = 15;             // the server's result: checked, valid, status as planned
    uint16_t onlineError = 0;          // the server exchange's device code (0: none)
    int polls = 1;                     // status polls answered "not ready" before the answer
    uint16_t serverError = 0;          // the server's status
};
