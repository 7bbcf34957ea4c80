// The parameters of the register's registration as its fiscal storage keeps
// them: the registration number, the tags of the registration by number
// (registration number, user's taxpayer number, format version, mode flags,
// taxation systems ...) and the requisites the register caches from them.
#pragma once

#include "Bytes.h"
#include "FiscalAnswer.h"
#include "FiscalDocument.h"

#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

class Registration {
public:
    Registration();

    // The TLV of one tag of the registration; nothing when it has none.
    std::optional<Bytes> parameter(uint16_t tag) const;
    // The TLVs of all its tags, by tag number.
    std::vector<Bytes> parameters() const;
    // Registration totals (fiscal storage command 43h): 40 bytes, byte 37 the
    // taxation systems (tag 1062), byte 38 the mode flags (tags 1001, 1002,
    // 1056, 1109, 1110 as bits 0 to 4).
    Bytes totals() const;
    uint8_t number() const { return registrationNumber; }
    std::time_t registeredAt() const { return registered; }
    void registeredAt(std::time_t t) { registered = t; }
    // The register's format version code (2: 1.05, 3: 1.1, 4: 1.2).
    int formatVersion() const;

    // The fiscal-channel commands answered from the registration (33h 31h,
    // 33h 32h, 33h 34h, 33h 35h); nothing for other commands.
    std::optional<FiscalAnswer> command(uint8_t c0, uint8_t c1, const std::vector<Bytes>& f,
                                        const std::string& storageSerial) const;

    // A registration report closed: its attributes become the registration's
    // (operation 0 a first registration, 1 a new storage, 2 new parameters).
    void apply(const std::vector<DocumentAttribute>& attributes, int operation, int formatVersion, std::time_t when);

    // registration [TAG [VALUE|-|off]], ffd CODE; nothing for other verbs.
    std::optional<std::string> control(const std::vector<std::string>& words);

private:
    std::string text(uint16_t tag) const;
    bool flag(uint16_t tag) const;
    std::string json() const;

    uint8_t registrationNumber = 1;
    std::time_t registered = 0;
    std::map<uint16_t, Bytes> tags;
};
