#include "services/orbek50_nonfiscal_emulator.h"

#include "fiscal_printer/tag_info.h"
#include "librvk10_constants.h"
#include "services/orbek50_device.h"
#include "transports/orbek50_errors.h"
#include "utils/array_property.h"
#include "utils/bool_property.h"
#include "utils/date_time_property.h"
#include "utils/encodings.h"
#include "utils/exception.h"
#include "utils/fn_array_property.h"
#include "utils/integer_property.h"
#include "utils/no_required_param_exception.h"
#include "utils/string_property.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

constexpr std::int64_t FFD_DATE = 1490054400;           // 2017-03-21 00:00:00 UTC
constexpr std::int64_t REGISTRATION_DATE = 1722520800;  // 2024-08-01 14:00:00 UTC
constexpr std::int64_t VALIDITY_DATE = 1754056800;      // 2025-08-01 14:00:00 UTC
constexpr int LAST_DATA_TYPE = LIBRVK_FNDT_NOTIFICATION_STATUS;

// The registration info answer: texts first, then single-byte values, in this order.
constexpr int TEXT_TAGS[] = {1060, 1009, 1017, 1018, 1046, 1048, 1117, 1187, 1037, 1036};
constexpr int BYTE_TAGS[] = {1062, 1209, 1001, 1057, 1002, 1056, 1108, 1109, 1110, 1126, 1193, 1207};

Utils::Exception notEmulated()
{
    return Utils::Exception(LIBRVK_ERROR_NOT_SUPPORTED, std::wstring());
}

Utils::CmdBuf text(const std::wstring &value)
{
    return Utils::CmdBuf::fromString(value, Utils::Encodings::CP866);
}

Utils::CmdBuf byte(unsigned char value)
{
    return Utils::CmdBuf(&value, 1);
}

// The driver's FFD version of the storage's code (1.0, 1.05, 1.1, 1.2; anything else 1.1).
std::uint32_t ffdVersionOf(unsigned char code)
{
    switch (code) {
    case 1:
        return 100;
    case 2:
        return 105;
    case 4:
        return 120;
    default:
        return 110;
    }
}

void integer(Utils::Properties &output, int id, std::uint32_t value)
{
    output.push_back(new Utils::IntegerProperty(id, value));
}

void flag(Utils::Properties &output, int id, bool value)
{
    output.push_back(new Utils::BoolProperty(id, value));
}

void textParam(Utils::Properties &output, int id, const std::wstring &value)
{
    output.push_back(new Utils::StringProperty(id, value));
}

void time(Utils::Properties &output, int id, std::int64_t value)
{
    output.push_back(new Utils::DateTimeProperty(id, value));
}

}

Orbek50NonFiscalEmulator::Orbek50NonFiscalEmulator(IOrbek50Device *device, const Placeholders &placeholders)
    : m_device(device)
{
    m_tagValues = {
        {1001, byte(0x00)},
        {1002, byte(0x00)},
        {1009, text(L"Адрес расчетов")},
        {1017, text(L"112233445573")},
        {1018, text(L"112233445573")},
        {1036, text(L"0")},
        {1037, text(L"0000000001007644")},
        {1046, text(L"ОФД")},
        {1048, text(L"Пользователь")},
        {1056, byte(0x00)},
        {1057, byte(0x00)},
        {1060, text(placeholders.taxServiceSite)},
        {1062, byte(0x37)},
        {1108, byte(0x00)},
        {1109, byte(0x00)},
        {1110, byte(0x00)},
        {1117, text(placeholders.senderEmail)},
        {1126, byte(0x00)},
        {1187, text(L"Место расчетов")},
        {1193, byte(0x00)},
        {1207, byte(0x00)},
        {1209, byte(0x03)},
    };
}

bool Orbek50NonFiscalEmulator::isAvailable()
{
    return emulates(m_device->stateFlags());
}

unsigned char Orbek50NonFiscalEmulator::firstByte(int tag) const
{
    const Utils::CmdBuf &value = m_tagValues.at(tag);
    return value.empty() ? 0 : value[0];
}

void Orbek50NonFiscalEmulator::tagValue(int tag, Utils::Properties &output) const
{
    const auto found = m_tagValues.find(tag);
    if (found == m_tagValues.end())
        throw notEmulated();
    const TagInfo &info = TagInfo::find(tag);
    output.push_back(new Utils::FNArrayProperty(LIBRVK_PARAM_TAG_VALUE, found->second));
    integer(output, LIBRVK_PARAM_TAG_TYPE, static_cast<std::uint32_t>(info.type));
    textParam(output, LIBRVK_PARAM_TAG_NAME, info.name ? info.name : L"");
    flag(output, LIBRVK_PARAM_TAG_IS_COMPLEX, info.type == LIBRVK_TAG_TYPE_STLV);
    flag(output, LIBRVK_PARAM_TAG_IS_REPEATABLE, info.repeatable);
}

void Orbek50NonFiscalEmulator::registrationInfo(Utils::Properties &output) const
{
    for (int tag : TEXT_TAGS)
        textParam(output, tag, m_tagValues.at(tag).asString(Utils::Encodings::CP866));
    for (int tag : BYTE_TAGS)
        integer(output, tag, tag == 1209 ? ffdVersionOf(firstByte(tag)) : firstByte(tag));
}

void Orbek50NonFiscalEmulator::fnQueryData(const Utils::Properties &input, Utils::Properties &output,
                                           const Utils::Properties &)
{
    if (!isAvailable())
        throw notEmulated();
    const Utils::Property *dataType = input.getLast(LIBRVK_PARAM_FN_DATA_TYPE);
    const Utils::Property *tagNumber = input.getLast(LIBRVK_PARAM_TAG_NUMBER);
    const Utils::Property *documentNumber = input.getLast(LIBRVK_PARAM_DOCUMENT_NUMBER);
    if (!dataType)
        throw Utils::NoRequiredParamException(LIBRVK_PARAM_FN_DATA_TYPE);
    const std::uint32_t type = dataType->asInteger();
    if (type > LAST_DATA_TYPE)
        throw notEmulated();

    switch (type) {
    case LIBRVK_FNDT_TAG_VALUE:
    case LIBRVK_FNDT_REGISTRATION_TLV:
        if (!tagNumber)
            throw Utils::NoRequiredParamException(LIBRVK_PARAM_TAG_NUMBER);
        tagValue(static_cast<int>(tagNumber->asInteger()), output);
        return;
    case LIBRVK_FNDT_OFD_EXCHANGE_STATUS:
        integer(output, LIBRVK_PARAM_OFD_EXCHANGE_STATUS, 1);
        flag(output, LIBRVK_PARAM_OFD_MESSAGE_READ, false);
        integer(output, LIBRVK_PARAM_DOCUMENTS_COUNT, 0);
        integer(output, LIBRVK_PARAM_DOCUMENT_NUMBER, 0);
        time(output, LIBRVK_PARAM_DATE_TIME, FFD_DATE);
        return;
    case LIBRVK_FNDT_FN_INFO:
        integer(output, LIBRVK_PARAM_FN_FLAGS, 0);
        integer(output, LIBRVK_PARAM_FN_STATE, 3);
        for (int id : {LIBRVK_PARAM_FN_NEED_REPLACEMENT, LIBRVK_PARAM_FN_RESOURCE_EXHAUSTED,
                       LIBRVK_PARAM_FN_MEMORY_OVERFLOW, LIBRVK_PARAM_FN_OFD_TIMEOUT, LIBRVK_PARAM_FN_CRITICAL_ERROR})
            flag(output, id, false);
        textParam(output, LIBRVK_PARAM_SERIAL_NUMBER, std::wstring(16, L'0'));
        textParam(output, LIBRVK_PARAM_FN_VERSION, L"?");
        integer(output, LIBRVK_PARAM_FN_TYPE, 1);
        textParam(output, LIBRVK_PARAM_FN_EXECUTION, L"");
        flag(output, LIBRVK_PARAM_FN_CONTAINS_KEYS_UPDATER_SERVER_URI, false);
        return;
    case LIBRVK_FNDT_LAST_REGISTRATION:
        integer(output, LIBRVK_PARAM_REGISTRATIONS_COUNT, 1);
        time(output, LIBRVK_PARAM_DATE_TIME, REGISTRATION_DATE);
        integer(output, LIBRVK_PARAM_DOCUMENT_NUMBER, 1);
        return;
    case LIBRVK_FNDT_SHIFT:
        integer(output, LIBRVK_PARAM_SHIFT_NUMBER, 0);
        integer(output, LIBRVK_PARAM_RECEIPT_NUMBER, 0);
        return;
    case LIBRVK_FNDT_FFD_VERSIONS:
        for (int id : {LIBRVK_PARAM_DEVICE_FFD_VERSION, LIBRVK_PARAM_FN_FFD_VERSION, LIBRVK_PARAM_FFD_VERSION})
            integer(output, id, 110);
        time(output, LIBRVK_PARAM_DATE_TIME, FFD_DATE);
        integer(output, LIBRVK_PARAM_DEVICE_MIN_FFD_VERSION, 110);
        integer(output, LIBRVK_PARAM_DEVICE_MAX_FFD_VERSION, 110);
        integer(output, LIBRVK_PARAM_VERSION, static_cast<std::uint32_t>(m_device->deviceModel()));
        integer(output, LIBRVK_PARAM_FN_MAX_FFD_VERSION, 110);
        return;
    case LIBRVK_FNDT_VALIDITY:
        integer(output, LIBRVK_PARAM_REGISTRATIONS_REMAIN, 11);
        integer(output, LIBRVK_PARAM_REGISTRATIONS_COUNT, 1);
        time(output, LIBRVK_PARAM_DATE_TIME, VALIDITY_DATE);
        return;
    case LIBRVK_FNDT_REG_INFO:
        registrationInfo(output);
        return;
    case LIBRVK_FNDT_ERRORS:
        time(output, LIBRVK_PARAM_DATE_TIME, m_device->dateTime());
        integer(output, LIBRVK_PARAM_NETWORK_ERROR, 0);
        textParam(output, LIBRVK_PARAM_NETWORK_ERROR_TEXT, networkErrorText_50(0));
        integer(output, LIBRVK_PARAM_OFD_ERROR, 0);
        textParam(output, LIBRVK_PARAM_OFD_ERROR_TEXT, ofdErrorText_50(0));
        integer(output, LIBRVK_PARAM_FN_ERROR, 0);
        textParam(output, LIBRVK_PARAM_FN_ERROR_TEXT, fnErrorText_50(0));
        return;
    case LIBRVK_FNDT_DOCUMENT_BY_NUMBER:
        // A register without a fiscal storage keeps no documents: a clear "no such data"
        // instead of decoding an answer that nothing filled.
        if (!documentNumber)
            throw Utils::NoRequiredParamException(LIBRVK_PARAM_DOCUMENT_NUMBER);
        throw Utils::Exception(LIBRVK_ERROR_FN_NO_MORE_DATA, std::wstring());
    case LIBRVK_FNDT_ERROR_DETAIL:
        output.push_back(new Utils::ArrayProperty(LIBRVK_PARAM_FN_ERROR_DATA, Utils::CmdBuf()));
        return;
    case LIBRVK_FNDT_VALIDITY_DAYS:
        integer(output, LIBRVK_PARAM_FN_DAYS_REMAIN, 500);
        return;
    case LIBRVK_FNDT_RECEIPT_SIZE:
        integer(output, LIBRVK_PARAM_RECEIPT_SIZE, 2048);
        return;
    default:
        // The last receipt or document, document counts, tickets, free memory, totals, the
        // marking exchange and notifications: nothing to emulate.
        throw notEmulated();
    }
}

}
