// One fiscal document kept in the fiscal storage of a protocol 2.x register, read by its
// number: the common header and the fields of its type, fiscal tags under their numbers.
#include <ctime>

#include "librvk10_constants.h"
#include "orbek25/orbek25_bytes.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "utils/bool_property.h"
#include "utils/date_time_property.h"
#include "utils/double_property.h"
#include "utils/encodings.h"
#include "utils/integer_property.h"
#include "utils/string_property.h"
#include "utils/string_utils.h"
#include "utils/time_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

using Utils::CmdBuf;
using Orbek25Bytes::at;

namespace {

// The outputs of one document, read from its data.
struct DocumentReader {
    const CmdBuf &d;
    Utils::Properties &out;

    std::uint32_t u32(int from) const { return static_cast<std::uint32_t>(Orbek25Bytes::littleEndian(d, from, 4)); }
    // Year (from 2000), month, day and, with `withTime`, hour and minute as plain bytes (UTC).
    std::int64_t date(int from, bool withTime) const
    {
        return Orbek25Bytes::moment(at(d, from), at(d, from + 1), at(d, from + 2), withTime ? at(d, from + 3) : 0,
                                    withTime ? at(d, from + 4) : 0);
    }
    void integer(int id, std::uint32_t value) { out.push_back(new Utils::IntegerProperty(id, value)); }
    void flag(int id, bool value) { out.push_back(new Utils::BoolProperty(id, value)); }
    // A text field cut at the end of the data.
    void text(int id, int from, int count)
    {
        const CmdBuf bytes = static_cast<std::size_t>(from) < d.size() ? d.mid(from, count) : CmdBuf();
        std::wstring value = bytes.asString(Utils::Encodings::CP866);
        const auto first = value.find_first_not_of(L' ');
        value = first == std::wstring::npos ? std::wstring() : value.substr(first, value.find_last_not_of(L' ') - first + 1);
        out.push_back(new Utils::StringProperty(id, value));
    }
    void flags(int from, std::initializer_list<int> tagsByBit)
    {
        const int byte = at(d, from);
        int bit = 0;
        for (int tag : tagsByBit)
            flag(tag, byte & (1 << bit++));
    }

    void header()
    {
        integer(LIBRVK_PARAM_FN_DOCUMENT_TYPE, static_cast<std::uint32_t>(at(d, 0)));
        flag(LIBRVK_PARAM_HAS_OFD_TICKET, at(d, 1) != 0);
        out.push_back(new Utils::DateTimeProperty(LIBRVK_PARAM_DATE_TIME, date(2, true)));
        integer(LIBRVK_PARAM_DOCUMENT_NUMBER, u32(7));
        const std::wstring sign = std::to_wstring(u32(11));
        out.push_back(new Utils::StringProperty(LIBRVK_PARAM_FISCAL_SIGN, std::wstring(sign.size() < 10 ? 10 - sign.size() : 0, L'0') + sign));
    }
    void registrationBase()
    {
        text(1018, 15, 12);
        text(1037, 27, 20);
        integer(1062, static_cast<std::uint32_t>(at(d, 47)));
        flags(48, {1056, 1002, 1001, 1109, 1110, 1108});
    }
    void registrationAdditional()
    {
        flag(LIBRVK_PARAM_HAS_ADDITIONAL_DATA, true);
        flags(49, {1207, 1193, 1126, 1221});
        text(1017, 50, 12);
    }
    void registration()
    {
        registrationBase();
        if (d.size() >= 50)
            registrationAdditional();
        else
            flag(LIBRVK_PARAM_HAS_ADDITIONAL_DATA, false);
    }
    void reregistration()
    {
        registrationBase();
        if (d.size() >= 51) {
            registrationAdditional();
            integer(1205, u32(62));
        } else {
            flag(LIBRVK_PARAM_HAS_ADDITIONAL_DATA, false);
            flag(1101, at(d, 49) != 0);
        }
    }
    void receipt(bool correction)
    {
        static const int plain[] = {LIBRVK_RT_SELL, LIBRVK_RT_SELL_RETURN, LIBRVK_RT_BUY, LIBRVK_RT_BUY_RETURN};
        static const int corrections[] = {LIBRVK_RT_SELL_CORRECTION, LIBRVK_RT_SELL_RETURN_CORRECTION, LIBRVK_RT_BUY_CORRECTION,
                                          LIBRVK_RT_BUY_RETURN_CORRECTION};
        const int sign = at(d, 15);
        integer(1054, static_cast<std::uint32_t>(sign));
        if (sign >= 1 && sign <= 4)
            integer(LIBRVK_PARAM_RECEIPT_TYPE, static_cast<std::uint32_t>((correction ? corrections : plain)[sign - 1]));
        const Utils::Number total = Utils::Number(Orbek25Bytes::littleEndian(d, 16, 5)) / Utils::Number(100);
        out.push_back(new Utils::DoubleProperty(1020, total.toDouble()));
    }
    void exchangeStatus()
    {
        integer(1097, u32(15));
        const bool none = !at(d, 19) && !at(d, 20) && !at(d, 21);
        out.push_back(new Utils::DateTimeProperty(1098, none ? 0 : date(19, false)));
    }
};

}

void OrbekFiscalPrinter::documentByNumber(std::uint32_t number, Utils::Properties &out)
{
    CmdBuf argument(4);
    for (int i = 0; i < 4; ++i)
        argument[i] = static_cast<unsigned char>(number >> (8 * i));
    const CmdBuf data = fnQuery(0x40, argument);
    DocumentReader reader{data, out};
    reader.header();
    switch (data[0]) {
    case LIBRVK_FN_DOC_REGISTRATION: reader.registration(); break;
    case LIBRVK_FN_DOC_REREGISTRATION: reader.reregistration(); break;
    case LIBRVK_FN_DOC_CLOSE_FN:
        reader.text(1018, 15, 12);
        reader.text(1037, 27, 20);
        break;
    case LIBRVK_FN_DOC_OPEN_SHIFT:
    case LIBRVK_FN_DOC_CLOSE_SHIFT: {
        const auto shift = static_cast<std::uint32_t>(Orbek25Bytes::littleEndian(data, 15, 2));
        reader.integer(1038, shift);
        reader.integer(LIBRVK_PARAM_SHIFT_NUMBER, shift);
        break;
    }
    case LIBRVK_FN_DOC_RECEIPT:
    case LIBRVK_FN_DOC_BSO: reader.receipt(false); break;
    case LIBRVK_FN_DOC_CORRECTION:
    case LIBRVK_FN_DOC_BSO_CORRECTION: reader.receipt(true); break;
    case LIBRVK_FN_DOC_EXCHANGE_STATUS: reader.exchangeStatus(); break;
    default: break;
    }
}

}
