// The fiscal storage query of the protocol 5.0 device, registration data: the latest
// registration, its attributes (each read from the storage, then the missing flags from the
// registration's parameters), one attribute of a chosen registration as TLV data, and one
// attribute through the device's attribute cache.
#include "protocol50/orbek50_fiscal_printer.h"

#include <algorithm>
#include <initializer_list>

#include "fiscal_printer/tag_info.h"
#include "librvk10_constants.h"
#include "protocol50/orbek50_fields.h"
#include "protocol50/orbek50_fn_answer.h"
#include "protocol50/orbek50_fn_output.h"
#include "utils/fn_array_property.h"
#include "utils/logger.h"
#include "utils/tlv.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace FnRegistration {
namespace {

using Fields = Orbek50FiscalPrinter::Fields;

std::wstring trimmed(const std::wstring &text)
{
    const std::size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring::npos)
        return std::wstring();
    return text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

Utils::CmdBuf tagRequest(unsigned registration, unsigned tag)
{
    return Utils::CmdBuf(std::vector<unsigned char>{static_cast<unsigned char>(registration & 0xFF),
                                                    static_cast<unsigned char>(tag & 0xFF),
                                                    static_cast<unsigned char>((tag >> 8) & 0xFF)});
}

// The value of the first record of a 44h answer; empty when there is none.
Utils::CmdBuf firstValue(Orbek50FiscalPrinter &device, unsigned registration, unsigned tag)
{
    const std::vector<Utils::TLV> records = Utils::TLV::decode(device.runFNCommand(0x44, tagRequest(registration, tag), -1));
    return records.empty() ? Utils::CmdBuf() : records.front().value();
}

void lastRegistration(Orbek50FiscalPrinter &device, Orbek50FnOutput &out)
{
    const Fields answer = device.queryFiscal('3', '2');
    out.integer(LIBRVK_PARAM_REGISTRATIONS_COUNT, Orbek50FnAnswer::textNumber(answer, 0));
    out.dateTime(LIBRVK_PARAM_DATE_TIME, Orbek50FiscalPrinter::convertDateTimeToUnix(
                                             Orbek50Fields::string(Orbek50FnAnswer::field(answer, 1)), true));
    if (answer.size() >= 3)
        out.integer(LIBRVK_PARAM_DOCUMENT_NUMBER, Orbek50FnAnswer::textNumber(answer, 2));
}

void registrationAttributes(Orbek50FiscalPrinter &device, unsigned registration, Orbek50FnOutput &out)
{
    enum Kind { Text, Flag, Byte };
    static const std::initializer_list<std::pair<unsigned, Kind>> tags = {
        {1017, Text}, {1048, Text}, {1009, Text}, {1187, Text}, {1117, Text}, {1036, Text}, {1046, Text},
        {1060, Text}, {1002, Flag}, {1221, Flag}, {1110, Flag}, {1056, Flag}, {1001, Flag}, {1108, Flag},
        {1207, Flag}, {1109, Flag}, {1193, Flag}, {1126, Flag}, {1057, Byte}, {1062, Byte}};
    for (const auto &[tag, kind] : tags) {
        try {
            const Utils::CmdBuf value = firstValue(device, registration, tag);
            if (value.empty())
                continue;
            const int id = static_cast<int>(tag);
            if (kind == Text)
                out.text(id, trimmed(value.asString(device.getAttributesEncoding())));
            else if (kind == Flag)
                out.flag(id, value.constData()[0] == 0x01);
            else
                out.integer(id, value.constData()[0]);
        } catch (const std::exception &error) {
            // One attribute that cannot be read leaves the others.
            Logger::instance()->warn(FiscalPrinter::TAG, L"Реквизит %u не прочитан: %s", tag, error.what());
        }
    }
}

void regInfo(Orbek50FiscalPrinter &device, Orbek50FnOutput &out)
{
    const Fields numbers = device.queryFiscal('3', '1');
    out.text(1037, trimmed(Orbek50FnAnswer::utf8(numbers, 0)));
    out.text(1018, Orbek50FnAnswer::utf8(numbers, 1));
    if (device.doGetStatusBytes().stateFlags & 0x20)
        return;
    const unsigned registration = Orbek50FnAnswer::textNumber(device.queryFiscal('3', '2'), 0);
    registrationAttributes(device, registration, out);

    unsigned version = 0;
    const Utils::CmdBuf ffd = firstValue(device, registration, 1209);
    if (!ffd.empty()) {
        version = static_cast<unsigned>(
            Orbek50FiscalPrinter::ecrFfdVersionToDriver(std::to_wstring(static_cast<unsigned>(ffd.constData()[0]))));
        out.integer(1209, version);
    }

    const Orbek50FnAnswer parameters(device.runFNCommand(
        0x43, Utils::CmdBuf(std::vector<unsigned char>{static_cast<unsigned char>(registration & 0xFF)}), 20000));
    const auto addMissing = [&](int id, bool isFlag, unsigned value) {
        if (out.has(id))
            return;
        if (isFlag)
            out.flag(id, value != 0);
        else
            out.integer(id, value);
    };
    const unsigned taxation = parameters.byte(37);
    const unsigned modes = parameters.byte(38);
    addMissing(1062, false, taxation);
    const int modeTags[] = {1056, 1002, 1001, 1109, 1110, 1108};
    for (int bit = 0; bit < 6; ++bit)
        addMissing(modeTags[bit], true, modes & (1u << bit));
    if (version > 119) {
        addMissing(LIBRVK_PARAM_CATERING, true, modes & 0x40);
        addMissing(LIBRVK_PARAM_WHOLESALE, true, modes & 0x80);
    }
    if (version < 110)
        return;
    const unsigned further = parameters.byte(39);
    const int furtherTags[] = {1207, 1193, 1126, 1221};
    for (int bit = 0; bit < 4; ++bit)
        addMissing(furtherTags[bit], true, further & (1u << bit));
    if (version > 119) {
        const int activities[] = {LIBRVK_PARAM_TRADE_MARKED_PRODUCTS, LIBRVK_PARAM_PAWN_SHOP_ACTIVITY,
                                  LIBRVK_PARAM_INSURANCE_ACTIVITY, LIBRVK_PARAM_VENDING};
        for (int bit = 0; bit < 4; ++bit)
            addMissing(activities[bit], true, further & (0x10u << bit));
    }
}

void registrationTlv(Orbek50FiscalPrinter &device, unsigned registration, unsigned tag, Orbek50FnOutput &out)
{
    const std::vector<Utils::TLV> records = Utils::TLV::decode(device.runFNCommand(0x44, tagRequest(registration, tag), -1));
    if (records.empty())
        throw Utils::Exception(LIBRVK_ERROR_FN_NO_MORE_DATA, std::wstring());
    out.add(new Utils::FNArrayProperty(LIBRVK_PARAM_TAG_VALUE, records.front().value()));
    const TagInfo &row = TagInfo::find(records.front().tag());
    out.integer(LIBRVK_PARAM_TAG_TYPE, static_cast<std::uint32_t>(row.type));
    out.text(LIBRVK_PARAM_TAG_NAME, row.name);
}

}
}

bool Orbek50FiscalPrinter::queryFNRegistration(int type, const Utils::Properties &input, Orbek50FnOutput &out)
{
    using namespace FnRegistration;
    switch (type) {
    case LIBRVK_FNDT_LAST_REGISTRATION:
        lastRegistration(*this, out);
        return true;
    case LIBRVK_FNDT_REG_INFO:
        regInfo(*this, out);
        return true;
    case LIBRVK_FNDT_REGISTRATION_TLV: {
        const unsigned registration = requiredInput(input, LIBRVK_PARAM_REGISTRATION_NUMBER).asInteger();
        const unsigned tag = requiredInput(input, LIBRVK_PARAM_TAG_NUMBER).asInteger();
        registrationTlv(*this, registration, tag, out);
        return true;
    }
    case LIBRVK_FNDT_TAG_VALUE: {
        const int tag = static_cast<int>(requiredInput(input, LIBRVK_PARAM_TAG_NUMBER).asInteger());
        out.add(new Utils::FNArrayProperty(LIBRVK_PARAM_TAG_VALUE, getRegistrationParam(tag)));
        return true;
    }
    default:
        return false;
    }
}

}
