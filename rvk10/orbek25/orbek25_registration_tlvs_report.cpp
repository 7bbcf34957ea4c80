/*
 * Opens the chosen registration in the fiscal storage with one query, then reads its blocks and
 * decodes them into records; the opening query must come first.
 */
#include "orbek25/orbek25_registration_tlvs_report.h"

#include "orbek25/orbek25_document_tlvs_report.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "utils/tlv.h"

namespace Rvk10::FiscalPrinter::Orbek {

void OrbekRegistrationTLVSReport::readAll()
{
    const unsigned char open[] = {0xA4, 0x44, static_cast<unsigned char>(registrationNumber()), 0xFF, 0xFF};
    m_printer->query(Utils::CmdBuf(open, sizeof(open)), -1, 0);
    records() = Utils::TLV::decode(OrbekDocumentTLVSReport::readStorageBlocks(m_printer, 0x47));
}

}
