// The storage's documents and registration read as TLV data in pieces: a
// document is announced (45h: its type and size) and then read piece by
// piece (46h), the registration's parameters are asked for all at once (44h
// with the tag FFFFh) and read one TLV at a time (47h); past the end the
// storage answers 3438h (no more data). A test may cut documents short.
#pragma once

#include "Bytes.h"
#include "FiscalAnswer.h"
#include "StorageQueries.h"

#include <optional>
#include <string>
#include <vector>

class StorageDownloads {
public:
    using FieldList = std::vector<Bytes>;

    // 45h, 46h, 47h with their argument; nothing for other commands.
    std::optional<FiscalAnswer> command(uint8_t command, const FieldList& f, const StorageQueries::View& view);
    // 44h with the tag FFFFh: the registration's parameters wait to be read.
    FiscalAnswer beginRegistration(uint8_t number, const StorageQueries::View& view);

    // The TLV form of a kept document (its tags in the storage's order); empty when not kept.
    static Bytes documentTlv(uint32_t number, const StorageQueries::View& view);

    // storage short-document COUNT; nothing for other verbs.
    std::optional<std::string> control(const std::vector<std::string>& words);
    void clearFaults() { shortDocuments = 0; }

    static constexpr size_t PIECE = 240;  // bytes of a document per 46h answer

private:
    Bytes document;              // what is left of the announced document
    std::vector<Bytes> parameters;  // the registration's TLVs not read yet
    size_t nextParameter = 0;
    int shortDocuments = 0;      // the next announced documents lose their last piece
};
