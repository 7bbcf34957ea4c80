#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "utils/cmdbuf.h"
#include "utils/tlv.h"

namespace Rvk10::FiscalPrinter::Orbek {

class IOrbek50Device;

// The register's electronic journal of its last fiscal document (a header record and a run of
// typed, checksummed records) turned into that document in TLV form. The registration data
// the journal does not carry comes from the device's fiscal storage queries. One object per
// conversion; a damaged journal is error 410 and gives no partial result.
class ElectronicJournal {
public:
    explicit ElectronicJournal(IOrbek50Device *device);

    // The document: one TLV of the document's tag holding its attributes in the order of its
    // type.
    Utils::CmdBuf toTLV(const Utils::CmdBuf &journal);
    // The attributes the records give, in journal order; sets the document type.
    std::vector<Utils::TLV> journalToTLV(const Utils::CmdBuf &journal);
    // The registration attributes read from the device; sets the FFD version.
    std::vector<Utils::TLV> createCommonTlv();
    // The attribute order of a document of the device type (tails by the FFD version).
    std::vector<std::uint16_t> getTLVDocuments(std::uint16_t documentType) const;

    static bool isReceipt(std::uint16_t documentType) { return documentType >= 1 && documentType <= 4; }
    static bool isCorrection(std::uint16_t documentType) { return documentType >= 12 && documentType <= 15; }
    static std::uint16_t createTagDocument(std::uint16_t documentType);
    static Utils::TLV createTag1077(std::uint16_t documentType, std::uint32_t fiscalSign);
    static unsigned char createTag1054(std::uint16_t documentType);
    // True when the record at `record` (at most `available` bytes there) has a length of 1 to
    // 8192 that fits and its bytes sum, with 53, to 0 modulo 256.
    static bool StructBaseCrcCalc(const unsigned char *record, std::size_t available);

    std::uint16_t documentType() const { return m_documentType; }
    std::uint16_t ffdVersion() const { return m_ffdVersion; }

private:
    IOrbek50Device *m_device;
    std::uint16_t m_documentType = 0;
    std::uint16_t m_ffdVersion = 0;
};

}
