// The fiscal storage of a protocol 2.x register: its data answered by type, its tags and
// registration tags read in blocks, and the fiscal data format versions in use.
#include <ctime>

#include "librvk10_constants.h"
#include "orbek25/orbek25_bytes.h"
#include "orbek25/orbek25_errors.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "orbek25/orbek25_tags.h"
#include "fiscal_printer/tag_info.h"
#include "utils/array_property.h"
#include "utils/bool_property.h"
#include "utils/date_time_property.h"
#include "utils/double_property.h"
#include "utils/encodings.h"
#include "utils/exception.h"
#include "utils/fn_array_property.h"
#include "utils/integer_property.h"
#include "utils/orbek2_fn_array_property.h"
#include "utils/string_property.h"
#include "utils/string_utils.h"
#include "utils/time_utils.h"
#include "utils/tlv.h"

namespace Rvk10::FiscalPrinter::Orbek {

using Utils::CmdBuf;
using Utils::Exception;
using Orbek25Bytes::at;
using Orbek25Bytes::driverError;

namespace {

constexpr unsigned char FN = 0xA4;

// A moment (UTC) of year 2000 + `year`; 0 for an all-zero date when `zeroIsNone`.
std::int64_t utcMoment(int year, int month, int day, int hour, int minute, bool zeroIsNone)
{
    if (zeroIsNone && !year && !month && !day && !hour && !minute)
        return 0;
    return Orbek25Bytes::moment(year, month, day, hour, minute);
}

// The fiscal storage's date: year, month, day, hour, minute as plain bytes.
std::int64_t fnDate(const CmdBuf &data, int from, bool zeroIsNone)
{
    return utcMoment(at(data, from), at(data, from + 1), at(data, from + 2), at(data, from + 3), at(data, from + 4), zeroIsNone);
}

// A register's date: day, month, year (and hour, minute when `withTime`) in packed decimal;
// all zero gives 0.
std::int64_t registerDate(const CmdBuf &data, int from, bool withTime)
{
    auto b = [&](int i) { return static_cast<int>(Orbek25Bytes::bcd(data, from + i, 1)); };
    return utcMoment(b(2), b(1), b(0), withTime ? b(3) : 0, withTime ? b(4) : 0, true);
}

int ffdOf(int versionByte)
{
    switch (versionByte) {
    case 1: return LIBRVK_FFD_1_0;
    case 2: return LIBRVK_FFD_1_0_5;
    default: return LIBRVK_FFD_1_1;
    }
}

std::wstring bcdText(const CmdBuf &data, int from, int count)
{
    at(data, from + count - 1);
    return Utils::StringUtils::bcd_bytes_to_string(data.constData() + from, static_cast<unsigned long>(count));
}

std::wstring trimmedText(const CmdBuf &bytes, Utils::Encodings::Encoding encoding)
{
    std::wstring text = bytes.asString(encoding);
    const auto first = text.find_first_not_of(L' ');
    if (first == std::wstring::npos)
        return std::wstring();
    return text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

void putInt(Utils::Properties &out, int id, unsigned long long value)
{
    out.push_back(new Utils::IntegerProperty(id, static_cast<std::uint32_t>(value)));
}

void putBool(Utils::Properties &out, int id, bool value)
{
    out.push_back(new Utils::BoolProperty(id, value));
}

void putTime(Utils::Properties &out, int id, std::int64_t value)
{
    out.push_back(new Utils::DateTimeProperty(id, value));
}

void putText(Utils::Properties &out, int id, const std::wstring &value)
{
    out.push_back(new Utils::StringProperty(id, value));
}

int lastReceiptType(int code)
{
    return code == 3 || code == 6 ? LIBRVK_RT_CLOSED : OrbekFiscalPrinter::deviceReceiptType(code);
}

}

CmdBuf OrbekFiscalPrinter::fnQuery(unsigned char subCommand, const CmdBuf &arguments)
{
    const unsigned char bytes[] = {FN, subCommand};
    return query(CmdBuf(bytes, sizeof(bytes)) + arguments, -1, 0).mid(2, std::string::npos);
}

CmdBuf OrbekFiscalPrinter::doOfdExchangeStatus() { return fnQuery(0x20); }
CmdBuf OrbekFiscalPrinter::doFNSerialQuery() { return fnQuery(0x31); }
CmdBuf OrbekFiscalPrinter::doFNValidityQuery() { return fnQuery(0x32); }
CmdBuf OrbekFiscalPrinter::doFNVersionQuery() { return fnQuery(0x33); }
CmdBuf OrbekFiscalPrinter::doFNShiftStatusQuery() { return fnQuery(0x10); }

CmdBuf OrbekFiscalPrinter::doOfdTicketQuery(std::uint32_t number)
{
    CmdBuf argument(4);
    for (int i = 0; i < 4; ++i)
        argument[i] = static_cast<unsigned char>(number >> (8 * i));
    return fnQuery(0x41, argument);
}

CmdBuf OrbekFiscalPrinter::doFNErrorQuery(int &code)
{
    CmdBuf first = getRegister(50, 0, 0);
    code = at(first, 0);
    const int parts = at(first, 1);
    CmdBuf collected = first.mid(2, std::string::npos);
    for (int i = 1; i < parts; ++i) {
        try {
            collected.append(getRegister(50, i, parts).mid(2, std::string::npos));
        } catch (const Exception &) {
        }
    }
    return collected;
}

bool OrbekFiscalPrinter::isENVD()
{
    return at(getRegister(59, 0, 0), 0) & 0x01;
}

CmdBuf OrbekFiscalPrinter::readBlocks(CmdBuf request, int indexAt)
{
    CmdBuf answer = query(request, -1, 0);
    const int blocks = at(answer, 2);
    CmdBuf joined = answer.mid(3, std::string::npos);
    for (int block = 1; block < blocks; ++block) {
        request[indexAt] = static_cast<unsigned char>(block);
        joined.append(query(request, -1, 0).mid(3, std::string::npos));
    }
    return joined;
}

CmdBuf OrbekFiscalPrinter::getTagValue(int tag)
{
    const unsigned char bytes[] = {0xE9, static_cast<unsigned char>(tag), static_cast<unsigned char>(tag >> 8), 0};
    const CmdBuf tlv = readBlocks(CmdBuf(bytes, sizeof(bytes)), 3);
    return tlv.size() < 4 ? tlv : tlv.mid(4, std::string::npos);
}

CmdBuf OrbekFiscalPrinter::getRegTagValue(std::uint8_t registration, std::uint16_t tag)
{
    const unsigned char bytes[] = {FN, 0x44, 0, registration, static_cast<unsigned char>(tag), static_cast<unsigned char>(tag >> 8)};
    return readBlocks(CmdBuf(bytes, sizeof(bytes)), 2);
}

void OrbekFiscalPrinter::getFfdVersions(int *device, int *fn, int *inUse, std::int64_t *date, int *deviceMin, int *deviceMax)
{
    CmdBuf data;
    try {
        data = getRegister(54, 0, 0);
    } catch (const Exception &e) {
        if (e.code() != LIBRVK_ERROR_NOT_SUPPORTED)
            throw;
        for (int *version : {device, fn, inUse, deviceMin, deviceMax})
            if (version)
                *version = LIBRVK_FFD_1_0;
        if (date)
            *date = 0;
        return;
    }
    const int size = static_cast<int>(data.size());
    if (device)
        *device = ffdOf(at(data, 0));
    if (fn)
        *fn = ffdOf(at(data, 1));
    if (inUse)
        *inUse = ffdOf(at(data, 2));
    if (date)
        *date = size < 6 ? 0 : registerDate(data, 3, false);
    if (deviceMin)
        *deviceMin = size < 9 ? 0 : ffdOf(at(data, 8));
    if (deviceMax)
        *deviceMax = size < 7 ? 0 : ffdOf(at(data, 6));
}

int OrbekFiscalPrinter::doReadFfdVersion()
{
    int version = 0;
    try {
        const CmdBuf value = getTagValue(Orbek25Tags::FFD_VERSION);
        if (!value.empty())
            version = ffdOf(value[0]);
    } catch (const Exception &) {
    }
    if (version)
        return version;
    try {
        getFfdVersions(&version, nullptr, nullptr, nullptr, nullptr, nullptr);
    } catch (const Exception &) {
    }
    return version ? version : LIBRVK_FFD_1_0;
}

std::wstring OrbekFiscalPrinter::doReadFnsUrl()
{
    std::wstring url;
    try {
        const CmdBuf value = getTagValue(Orbek25Tags::FNS_URL);
        if (!value.empty())
            url = trimmedText(value, getAttributesEncoding());
    } catch (const Exception &) {
    }
    if (!url.empty())
        return url;
    try {
        Utils::Properties setting = doReadSettingHigh(Orbek25Tags::SETTING_FNS_URL);
        for (Utils::Property *p : setting) {
            if (findSettingValuePredicate(p)) {
                url = p->asString();
                break;
            }
        }
        setting.reset();
    } catch (const Exception &) {
    }
    return url;
}

void OrbekFiscalPrinter::updateFfdVersions(bool force)
{
    if (!force && m_ffdVersion != 0)
        return;
    getFfdVersions(&m_ffdVersion, nullptr, nullptr, &m_ffdDate, nullptr, nullptr);
    if (m_ffdVersion != LIBRVK_FFD_1_0)
        return;
    m_altTaxNumbering = false;
    try {
        m_altTaxNumbering = at(getRegister(59, 0, 0), 0) & 0x04;
    } catch (const Exception &e) {
        if (e.code() != LIBRVK_ERROR_NOT_SUPPORTED)
            throw;
    }
}

void OrbekFiscalPrinter::queryFNData(const Utils::Properties &input, Utils::Properties &out, const Utils::Properties &)
{
    auto intOf = [&](int id) { return static_cast<std::uint32_t>(requiredInput(input, id).asInteger()); };
    switch (static_cast<int>(intOf(LIBRVK_PARAM_FN_DATA_TYPE))) {
    case LIBRVK_FNDT_TAG_VALUE: {
        const int tag = static_cast<int>(intOf(LIBRVK_PARAM_TAG_NUMBER));
        if (tag == Orbek25Tags::FFD_VERSION)
            putInt(out, LIBRVK_PARAM_TAG_VALUE, static_cast<unsigned>(doReadFfdVersion()));
        else if (tag == Orbek25Tags::FNS_URL)
            out.push_back(new Utils::Orbek2FNArrayProperty(LIBRVK_PARAM_TAG_VALUE, CmdBuf::fromString(doReadFnsUrl(), Utils::Encodings::CP866)));
        else
            out.push_back(new Utils::Orbek2FNArrayProperty(LIBRVK_PARAM_TAG_VALUE, getTagValue(tag)));
        break;
    }
    case LIBRVK_FNDT_OFD_EXCHANGE_STATUS: {
        const CmdBuf d = doOfdExchangeStatus();
        putInt(out, LIBRVK_PARAM_OFD_EXCHANGE_STATUS, static_cast<unsigned>(at(d, 0)));
        putBool(out, LIBRVK_PARAM_OFD_MESSAGE_READ, at(d, 1) != 0);
        putInt(out, LIBRVK_PARAM_DOCUMENTS_COUNT, Orbek25Bytes::littleEndian(d, 2, 2));
        putInt(out, LIBRVK_PARAM_DOCUMENT_NUMBER, Orbek25Bytes::littleEndian(d, 4, 4));
        putTime(out, LIBRVK_PARAM_DATE_TIME, fnDate(d, 8, true));
        break;
    }
    case LIBRVK_FNDT_FN_INFO: {
        const CmdBuf serial = doFNSerialQuery();
        at(serial, 15);
        putText(out, LIBRVK_PARAM_SERIAL_NUMBER, serial.left(16).asString(Utils::Encodings::UTF8));
        const CmdBuf version = doFNVersionQuery();
        at(version, 16);
        putText(out, LIBRVK_PARAM_FN_VERSION, version.left(16).asString(Utils::Encodings::UTF8));
        putInt(out, LIBRVK_PARAM_FN_TYPE, version[16] ? 1 : 0);
        const CmdBuf status = doFNStatusQuery();
        const int flags = at(status, 4);
        putInt(out, LIBRVK_PARAM_FN_STATE, static_cast<unsigned>(at(status, 0)));
        putInt(out, LIBRVK_PARAM_FN_FLAGS, static_cast<unsigned>(flags));
        putBool(out, LIBRVK_PARAM_FN_NEED_REPLACEMENT, flags & 0x01);
        putBool(out, LIBRVK_PARAM_FN_RESOURCE_EXHAUSTED, flags & 0x02);
        putBool(out, LIBRVK_PARAM_FN_MEMORY_OVERFLOW, flags & 0x04);
        putBool(out, LIBRVK_PARAM_FN_OFD_TIMEOUT, flags & 0x08);
        putBool(out, LIBRVK_PARAM_FN_CRITICAL_ERROR, flags & 0x80);
        break;
    }
    case LIBRVK_FNDT_LAST_REGISTRATION: {
        const CmdBuf d = getRegister(48, 0, 0);
        putInt(out, LIBRVK_PARAM_DOCUMENT_NUMBER, Orbek25Bytes::bcd(d, 0, 5));
        putTime(out, LIBRVK_PARAM_DATE_TIME, registerDate(d, 5, true));
        putInt(out, LIBRVK_PARAM_REGISTRATIONS_COUNT, Orbek25Bytes::bcd(getRegister(26, 0, 0), 0, 1));
        break;
    }
    case LIBRVK_FNDT_LAST_RECEIPT: {
        const CmdBuf d = getRegister(51, 0, 0);
        putInt(out, LIBRVK_PARAM_DOCUMENT_NUMBER, Orbek25Bytes::bcd(d, 0, 5));
        putInt(out, LIBRVK_PARAM_RECEIPT_TYPE, static_cast<unsigned>(lastReceiptType(at(d, 5))));
        out.push_back(new Utils::DoubleProperty(LIBRVK_PARAM_RECEIPT_SUM, Orbek25Bytes::money(d, 6, 7).toDouble()));
        putTime(out, LIBRVK_PARAM_DATE_TIME, registerDate(d, 13, true));
        putText(out, LIBRVK_PARAM_FISCAL_SIGN, bcdText(d, 18, 5));
        break;
    }
    case LIBRVK_FNDT_LAST_DOCUMENT: {
        const CmdBuf d = getRegister(52, 0, 0);
        putInt(out, LIBRVK_PARAM_DOCUMENT_NUMBER, Orbek25Bytes::bcd(d, 0, 5));
        putTime(out, LIBRVK_PARAM_DATE_TIME, registerDate(d, 5, true));
        putText(out, LIBRVK_PARAM_FISCAL_SIGN, bcdText(d, 10, 5));
        break;
    }
    case LIBRVK_FNDT_SHIFT: {
        const CmdBuf d = getRegister(53, 0, 0);
        putInt(out, LIBRVK_PARAM_RECEIPT_NUMBER, Orbek25Bytes::bcd(d, 0, 3));
        putInt(out, LIBRVK_PARAM_SHIFT_NUMBER, Orbek25Bytes::bcd(d, 3, 3));
        break;
    }
    case LIBRVK_FNDT_FFD_VERSIONS: {
        int device = 0, fn = 0, inUse = 0, minimum = 0, maximum = 0;
        std::int64_t date = 0;
        getFfdVersions(&device, &fn, &inUse, &date, &minimum, &maximum);
        putInt(out, LIBRVK_PARAM_DEVICE_FFD_VERSION, static_cast<unsigned>(device));
        putInt(out, LIBRVK_PARAM_FN_FFD_VERSION, static_cast<unsigned>(fn));
        putInt(out, LIBRVK_PARAM_FFD_VERSION, static_cast<unsigned>(inUse));
        putTime(out, LIBRVK_PARAM_DATE_TIME, date);
        putInt(out, LIBRVK_PARAM_DEVICE_MIN_FFD_VERSION, static_cast<unsigned>(minimum));
        putInt(out, LIBRVK_PARAM_DEVICE_MAX_FFD_VERSION, static_cast<unsigned>(maximum));
        putInt(out, LIBRVK_PARAM_FN_MAX_FFD_VERSION, LIBRVK_FFD_1_0_5);
        break;
    }
    case LIBRVK_FNDT_VALIDITY:
        fnValidity(out);
        break;
    case LIBRVK_FNDT_REG_INFO:
        registrationInfo(out);
        break;
    case LIBRVK_FNDT_DOCUMENTS_COUNT_IN_SHIFT:
        putInt(out, LIBRVK_PARAM_DOCUMENTS_COUNT, Orbek25Bytes::bcd(getRegister(58, 0, 0), 5, 5));
        break;
    case LIBRVK_FNDT_ERRORS: {
        const CmdBuf d = getRegister(43, 0, 0);
        const int network = static_cast<int>(Orbek25Bytes::bcd(d, 0, 1));
        const int ofd = static_cast<int>(Orbek25Bytes::bcd(d, 1, 1));
        const int fn = static_cast<int>(Orbek25Bytes::bcd(d, 2, 1));
        putInt(out, LIBRVK_PARAM_NETWORK_ERROR, static_cast<unsigned>(network));
        putText(out, LIBRVK_PARAM_NETWORK_ERROR_TEXT, networkErrorText(network));
        putInt(out, LIBRVK_PARAM_OFD_ERROR, static_cast<unsigned>(ofd));
        putText(out, LIBRVK_PARAM_OFD_ERROR_TEXT, ofdErrorText(ofd));
        putInt(out, LIBRVK_PARAM_FN_ERROR, static_cast<unsigned>(fn));
        putText(out, LIBRVK_PARAM_FN_ERROR_TEXT, fnErrorText(fn));
        putInt(out, LIBRVK_PARAM_DOCUMENT_NUMBER, Orbek25Bytes::bcd(d, 3, 5));
        putInt(out, LIBRVK_PARAM_COMMAND_CODE, static_cast<unsigned>(at(d, 8)));
        break;
    }
    case LIBRVK_FNDT_TICKET_BY_DOC_NUMBER: {
        const CmdBuf d = doOfdTicketQuery(intOf(LIBRVK_PARAM_DOCUMENT_NUMBER));
        putTime(out, LIBRVK_PARAM_DATE_TIME, fnDate(d, 0, false));
        at(d, 26);
        out.push_back(new Utils::ArrayProperty(LIBRVK_PARAM_OFD_FISCAL_SIGN, d.mid(5, 18)));
        putInt(out, LIBRVK_PARAM_DOCUMENT_NUMBER, Orbek25Bytes::littleEndian(d, 23, 4));
        break;
    }
    case LIBRVK_FNDT_DOCUMENT_BY_NUMBER:
        documentByNumber(intOf(LIBRVK_PARAM_DOCUMENT_NUMBER), out);
        break;
    case LIBRVK_FNDT_REGISTRATION_TLV: {
        const std::uint32_t registration = intOf(LIBRVK_PARAM_REGISTRATION_NUMBER);
        const std::uint32_t tag = intOf(LIBRVK_PARAM_TAG_NUMBER);
        const std::vector<Utils::TLV> tlvs =
            Utils::TLV::decode(getRegTagValue(static_cast<std::uint8_t>(registration), static_cast<std::uint16_t>(tag)));
        // An answer without a whole attribute is the register's fault, not an empty one.
        if (tlvs.empty())
            throw driverError(LIBRVK_ERROR_INCORRECT_DATA);
        const TagInfo &info = TagInfo::find(tlvs.front().tag());
        out.push_back(new Utils::FNArrayProperty(LIBRVK_PARAM_TAG_VALUE, tlvs.front().value()));
        putInt(out, LIBRVK_PARAM_TAG_TYPE, static_cast<unsigned>(info.type));
        putText(out, LIBRVK_PARAM_TAG_NAME, info.name ? info.name : L"");
        putBool(out, LIBRVK_PARAM_TAG_IS_COMPLEX, info.type == LIBRVK_TAG_TYPE_STLV);
        putBool(out, LIBRVK_PARAM_TAG_IS_REPEATABLE, info.repeatable);
        break;
    }
    case LIBRVK_FNDT_ERROR_DETAIL: {
        CmdBuf joined;
        for (int block = 0, count = 1; block < count; ++block) {
            const unsigned char request[] = {FN, 0x35, static_cast<unsigned char>(block)};
            const CmdBuf answer = query(CmdBuf(request, sizeof(request)), -1, 0);
            count = at(answer, 2);
            joined.append(answer.mid(3, std::string::npos));
        }
        out.push_back(new Utils::ArrayProperty(LIBRVK_PARAM_FN_ERROR_DATA, joined));
        break;
    }
    default:
        throw driverError(LIBRVK_ERROR_NOT_SUPPORTED);
    }
}

void OrbekFiscalPrinter::fnValidity(Utils::Properties &out)
{
    const CmdBuf d = getRegister(26, 0, 0);
    putInt(out, LIBRVK_PARAM_REGISTRATIONS_COUNT, Orbek25Bytes::bcd(d, 0, 1));
    if (d.size() >= 3)
        putInt(out, LIBRVK_PARAM_REGISTRATIONS_REMAIN, Orbek25Bytes::bcd(d, 1, 1));
    if (d.size() >= 6)
        putTime(out, LIBRVK_PARAM_DATE_TIME, registerDate(d, 2, false));
    const bool hasDate = out.isExists(LIBRVK_PARAM_DATE_TIME);
    const bool hasRemain = out.isExists(LIBRVK_PARAM_REGISTRATIONS_REMAIN);
    const bool hasCount = out.isExists(LIBRVK_PARAM_REGISTRATIONS_COUNT);
    if (hasDate && hasRemain && hasCount)
        return;
    const CmdBuf validity = doFNValidityQuery();
    if (!hasDate)
        putTime(out, LIBRVK_PARAM_DATE_TIME, utcMoment(at(validity, 0), at(validity, 1), at(validity, 2), 0, 0, true));
    if (!hasRemain)
        putInt(out, LIBRVK_PARAM_REGISTRATIONS_REMAIN, static_cast<unsigned>(at(validity, 3)));
    if (!hasCount)
        putInt(out, LIBRVK_PARAM_REGISTRATIONS_COUNT, static_cast<unsigned>(at(validity, 4)));
}

void OrbekFiscalPrinter::registrationInfo(Utils::Properties &out)
{
    bool envd = false;
    try {
        envd = isENVD();
    } catch (const Exception &) {
    }
    if (envd) {
        putText(out, 1018, bcdText(getRegister(27, 0, 0), 0, 6));
        return;
    }
    static const int texts[] = {1017, 1037, 1048, 1009, 1187, 1117, 1036, 1018, 1046};
    static const int flags[] = {1002, 1221, 1110, 1056, 1001, 1108, 1207, 1109, 1193, 1126};
    static const int bytes[] = {1062, 1057};
    // A tag the register cannot give is left out.
    auto each = [&](const int *tags, std::size_t count, auto put) {
        for (std::size_t i = 0; i < count; ++i) {
            try {
                const CmdBuf value = getTagValue(tags[i]);
                if (!value.empty())
                    put(tags[i], value);
            } catch (const Exception &) {
            }
        }
    };
    each(texts, std::size(texts), [&](int tag, const CmdBuf &v) { putText(out, tag, trimmedText(v, getAttributesEncoding())); });
    each(flags, std::size(flags), [&](int tag, const CmdBuf &v) { putBool(out, tag, v[0] == 1); });
    each(bytes, std::size(bytes), [&](int tag, const CmdBuf &v) { putInt(out, tag, v[0]); });
    putText(out, Orbek25Tags::FNS_URL, doReadFnsUrl());
    putInt(out, Orbek25Tags::FFD_VERSION, static_cast<unsigned>(doReadFfdVersion()));
}

}
