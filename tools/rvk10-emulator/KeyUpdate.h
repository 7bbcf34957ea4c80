// The fiscal storage's marking-code verification keys: their status (whether
// an update is due), the time of the last update, the update the register runs
// itself (start, status polls, abort) and the storage's side of an update the
// host runs through a key server (the request, the server's response).
#pragma once

#include "Bytes.h"
#include "FiscalAnswer.h"

#include <ctime>
#include <optional>
#include <string>
#include <vector>

class KeyUpdate {
public:
    using FieldList = std::vector<Bytes>;

    explicit KeyUpdate(std::time_t lastUpdate) : lastUpdate(lastUpdate) {}

    std::time_t lastUpdated() const { return lastUpdate; }
    std::time_t lastAttempt() const { return attempted; }
    // Fiscal storage command D7h: 00h the key status byte, 01h the key server's address.
    FiscalAnswer status(const FieldList& f, const std::string& serverAddress) const;
    // Fiscal storage commands D0h (the request for the key server, from the date
    // and time in five bytes) and D1h (the server's response).
    FiscalAnswer request(const FieldList& f, const std::string& storageSerial);
    FiscalAnswer response(const FieldList& f, std::time_t now);
    // The update by the register: 55h 52h start, 55h 53h poll (print flag), 55h 44h abort
    // (the same command cancels a marking code check).
    // A finished poll that asks for it leaves the report text in `report`.
    FiscalAnswer start();
    FiscalAnswer poll(const FieldList& f, std::time_t now, std::string& report);
    void abort();

    // keys [status N | updated SECONDS_AGO|never | result CODE [POLLS] |
    // response CODE | unsupported on|off]; nothing for other verbs.
    std::optional<std::string> control(const std::vector<std::string>& words, std::time_t now);

private:
    std::string json() const;

    int keyStatus = 0;              // 0 no update needed, 1 or 2 needed now, others: by age
    std::time_t lastUpdate;         // 0: never
    std::time_t attempted = lastUpdate;  // the last update that ended, whatever its outcome
    bool unsupported = false;       // the register cannot update the keys itself
    uint16_t outcome = 0;           // the device code an update by the register ends with (0: success)
    int pollsBeforeEnd = 1;         // status polls answered "running" before it ends
    bool running = false;
    int pollsLeft = 0;
    uint16_t lastOutcome = 0;
    uint16_t responseResult = Result::OK;  // the storage's answer to the server's response
    int updates = 0;                // successful updates
    Bytes lastRequest, lastResponse;
};
