// Fiscal storage operations of a protocol 2.x register: the tags of a report handed over in
// blocks, then the registration (or replacement, or parameter change) and the archive
// closing reports that the register builds from them.
#include "librvk10_constants.h"
#include "fiscal_printer/fiscal_printer_error.h"
#include "orbek25/orbek25_bytes.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "orbek25/orbek25_tags.h"
#include "orbek25/orbek25_transport_30.h"
#include "utils/exception.h"
#include "utils/integer_property.h"
#include "utils/json_log_mask.h"
#include "utils/orbek2_fn_array_property.h"
#include "utils/property.h"
#include "utils/string_property.h"
#include "utils/string_utils.h"
#include "utils/tlv.h"

namespace Rvk10::FiscalPrinter::Orbek {

using Utils::CmdBuf;
using Utils::Exception;
using Orbek25Bytes::driverError;

namespace {

constexpr std::size_t TAG_BLOCK = 100;
// Ids above it are the driver's parameters, not fiscal tags.
constexpr int HIGHEST_TAG = 65536;
constexpr int TAG_REREGISTRATION_REASON = 1101;
constexpr int TAG_REREGISTRATION_REASONS = 1205;

unsigned long long littleEndianValue(const CmdBuf &value)
{
    return value.empty() ? 0 : Orbek25Bytes::littleEndian(value, 0, static_cast<int>(std::min<std::size_t>(value.size(), 8)));
}

// Tags an operation may go without when the register refuses them as "no".
bool optionalTag(int tag, const CmdBuf &value)
{
    return (tag == 1126 || tag == 1193 || tag == 1207) && !value.empty() && value[0] == 0;
}

}

void OrbekFiscalPrinter::doWriteTagValue(int tag, const CmdBuf &value, bool printable, bool user)
{
    const CmdBuf tlv = Utils::TLV(static_cast<std::uint16_t>(tag), value).encode();
    if (value.empty())
        return;
    const std::size_t blocks = (tlv.size() + TAG_BLOCK - 1) / TAG_BLOCK;
    // A buyer's personal data reaches neither the command's dump nor the frame's.
    const int flags = !user && Utils::JsonLogMask::isPersonalParameter(tag) ? OrbekTransport30::Secret : 0;
    try {
        for (std::size_t block = 0; block < blocks; ++block) {
            const unsigned char head[] = {0xE8, static_cast<unsigned char>((user ? 2 : 0) | (printable ? 1 : 0)),
                                          static_cast<unsigned char>(blocks), static_cast<unsigned char>(block)};
            query(CmdBuf(head, sizeof(head)) + tlv.mid(block * TAG_BLOCK, TAG_BLOCK), -1, flags);
        }
    } catch (const Exception &e) {
        if (e.code() != LIBRVK_ERROR_INVALID_FIELD_NUMBER && e.code() != LIBRVK_ERROR_FISCAL_PROPERTY_WRITE)
            throw;
        const std::wstring cause = FiscalPrinterError(e).description();
        throw Exception(LIBRVK_ERROR_FISCAL_PROPERTY_WRITE,
                        Utils::StringUtils::format(L"%ls %d (%ls)", L"Ошибка программирования реквизита", tag, cause.c_str()));
    }
    m_tagValueCache[tag] = value;
}

void OrbekFiscalPrinter::writeTagValue(int tag, const CmdBuf &value, bool printable)
{
    if (tag == Orbek25Tags::FNS_URL) {
        try {
            doWriteTagValue(tag, value, printable, false);
        } catch (const Exception &) {
            const Utils::StringProperty url(LIBRVK_PARAM_SETTING_VALUE, Utils::Orbek2FNArrayProperty(0, value).asString());
            doWriteSettingHigh(Orbek25Tags::SETTING_FNS_URL, url);
        }
        return;
    }
    if (tag != Orbek25Tags::FFD_VERSION) {
        doWriteTagValue(tag, value, printable, false);
        return;
    }
    const unsigned long long requested = littleEndianValue(value);
    CmdBuf converted = value;
    if (requested == LIBRVK_FFD_1_1 || requested == LIBRVK_FFD_1_0_5 || requested == LIBRVK_FFD_1_0) {
        const unsigned char code = requested == LIBRVK_FFD_1_1 ? 3 : requested == LIBRVK_FFD_1_0_5 ? 2 : 1;
        converted = CmdBuf(&code, 1);
    }
    try {
        doWriteTagValue(tag, converted, printable, false);
        return;
    } catch (const Exception &e) {
        if (e.code() != LIBRVK_ERROR_FISCAL_PROPERTY_WRITE)
            throw;
    }
    if (requested != static_cast<unsigned long long>(m_ffdVersion) && (Orbek25Bytes::at(doStatusQuery(), 8) & 0x40))
        throw driverError(LIBRVK_ERROR_INVALID_FFD_VERSION);
    if (requested == LIBRVK_FFD_1_0_5) {
        try {
            doWriteSettingHigh(Orbek25Tags::SETTING_FFD_VERSION, Utils::IntegerProperty(LIBRVK_PARAM_SETTING_VALUE, 0));
        } catch (const Exception &e) {
            if (e.code() == LIBRVK_ERROR_INVALID_FIELD_NUMBER)
                throw driverError(LIBRVK_ERROR_INVALID_FFD_VERSION);
        }
    } else if (requested == LIBRVK_FFD_1_0) {
        try {
            doWriteSettingHigh(Orbek25Tags::SETTING_FFD_VERSION, Utils::IntegerProperty(LIBRVK_PARAM_SETTING_VALUE, 100));
        } catch (const Exception &e) {
            if (e.code() != LIBRVK_ERROR_INVALID_FIELD_NUMBER)
                throw;
        }
    } else {
        throw driverError(LIBRVK_ERROR_INVALID_FFD_VERSION);
    }
}

void OrbekFiscalPrinter::writeFNAttributes(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &)
{
    for (const Utils::Property *p : input) {
        if (p->id() > HIGHEST_TAG)
            continue;
        try {
            writeTagValue(p->id(), p->asArrayWithEncoding(getAttributesEncoding()), p->isPrintable());
        } catch (const Exception &) {
            output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_ERROR_TAG_NUMBER, static_cast<std::uint32_t>(p->id())));
            throw;
        }
    }
}

void OrbekFiscalPrinter::writeUserAttributes(const Utils::Properties &attributes)
{
    for (const Utils::Property *p : attributes)
        doWriteTagValue(p->id(), p->asArrayWithEncoding(getAttributesEncoding()), true, true);
}

void OrbekFiscalPrinter::fnOperation(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &)
{
    saveLastDocumentInJournalIfNeeded(false);
    cacheDocumentNumber();
    unsigned requestedVersion = 0;
    const Utils::Property *operation = nullptr;
    for (const Utils::Property *p : input) {
        if (p->id() == LIBRVK_PARAM_FN_OPERATION_TYPE)
            operation = p;
        if (p->id() > HIGHEST_TAG)
            continue;
        if (p->id() == Orbek25Tags::FFD_VERSION)
            requestedVersion = p->asInteger();
        const CmdBuf value = p->asArrayWithEncoding(getAttributesEncoding());
        try {
            writeTagValue(p->id(), value, p->isPrintable());
        } catch (const Exception &) {
            if (optionalTag(p->id(), value))
                continue;
            output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_ERROR_TAG_NUMBER, static_cast<std::uint32_t>(p->id())));
            throw;
        }
    }
    if (!operation)
        requiredInput(input, LIBRVK_PARAM_FN_OPERATION_TYPE);
    const unsigned type = operation->asInteger();
    if (type == LIBRVK_FNOP_CLOSE_ARCHIVE) {
        doFNCloseArchive();
    } else {
        if (type == LIBRVK_FNOP_REGISTRATION) {
            if (requestedVersion >= LIBRVK_FFD_1_1 && !input.isExists(TAG_REREGISTRATION_REASONS))
                writeTagValue(TAG_REREGISTRATION_REASONS, CmdBuf(4), true);
            else if (requestedVersion < LIBRVK_FFD_1_1 && !input.isExists(TAG_REREGISTRATION_REASON))
                writeTagValue(TAG_REREGISTRATION_REASON, CmdBuf(1), true);
        }
        doFNActivate();
    }
    updateFfdVersions(true);
}

void OrbekFiscalPrinter::doFNActivate()
{
    runDocumentReport(6, CmdBuf(std::vector<unsigned char>{0xA6}), 60000, 60000, {0x26}, {0x06}, 0);
}

void OrbekFiscalPrinter::doFNCloseArchive()
{
    runDocumentReport(6, CmdBuf(std::vector<unsigned char>{0xA7}), 60000, 60000, {0x26}, {0x06}, 0);
}

CmdBuf OrbekFiscalPrinter::cachedTagValue(int tag) const
{
    const auto found = m_tagValueCache.find(tag);
    return found == m_tagValueCache.end() ? CmdBuf() : found->second;
}

}
