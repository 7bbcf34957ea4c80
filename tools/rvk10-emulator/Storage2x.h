// The fiscal storage side of the protocol 2.x register: the tags the host
// writes in blocks (E8h) for the next document or report, the registration's
// tags (which a registration report takes over), and the TLV data of a
// document or of the registration read in blocks (A4h 45h / 46h, 44h / 47h).
#pragma once

#include "Bytes.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

class Storage2x {
public:
    struct Tag {
        Bytes value;
        int flags = 0;     // bit 0 printed, bit 1 user attribute
    };

    Storage2x();

    // E8h flags, block count, block index, block: the register's error code (0: taken).
    uint8_t writeTag(const Bytes& command);
    // The tags written since the last document (not the user attributes), taken for a new document.
    std::vector<std::pair<uint16_t, Bytes>> takeDocumentTags();
    // A registration report (A6h): the tags written meanwhile become the registration's.
    void registrationReport();

    // A4h 44h number FFh FFh: the registration's TLVs wait to be read; A4h 45h: a document's.
    uint8_t openRegistration(const Bytes& command);
    // A4h 44h block index, number, tag (2 bytes LE): the block count and that block of the tag's TLV.
    uint8_t registrationTag(const Bytes& command, Bytes& out) const;
    void openDocument(const Bytes& tlv) { documentStream = tlv; }
    // A4h 46h / 47h: the next block of the document's / the registration's TLVs; false at the end.
    bool nextDocumentBlock(Bytes& out) { return nextBlock(documentStream, out); }
    bool nextRegistrationBlock(Bytes& out) { return nextBlock(registrationStream, out); }

    std::string json() const;
    // tag-error-2x TAG CODE: the next write of that tag is refused (its first block).
    std::optional<std::string> control(const std::vector<std::string>& words);
    void clearFaults() { refusedTags.clear(); }

    static constexpr size_t BLOCK = 100;   // bytes of TLV data a block carries

private:
    static bool nextBlock(Bytes& stream, Bytes& out);

    Bytes partial;                         // the blocks of the tag being written
    int partialFlags = 0;
    int partialBlocks = 0;
    int partialIndex = 0;
    std::map<uint16_t, Tag> written;       // since the last document, by tag
    std::vector<uint16_t> order;           // the order they came in
    std::map<uint16_t, Tag> userAttributes;
    std::map<uint16_t, Bytes> registration;
    int registrationNumber = 1;
    Bytes documentStream, registrationStream;
    std::map<uint16_t, uint8_t> refusedTags;
};
