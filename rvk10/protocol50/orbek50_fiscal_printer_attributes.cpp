// Fiscal and user attributes written to the open document of the protocol 5.0 device (command
// 'a' 'A'), and the variable-length money number of their sums.
#include "protocol50/orbek50_fiscal_printer.h"

#include "librvk10_constants.h"
#include "protocol50/orbek50_fields.h"
#include "utils/encodings.h"
#include "utils/integer_property.h"
#include "utils/json_log_mask.h"
#include "utils/property.h"
#include "utils/string_utils.h"
#include "utils/tlv.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

Utils::CmdBuf padded(const Utils::CmdBuf &value, std::size_t width, bool left, char fill)
{
    std::string text(reinterpret_cast<const char *>(value.constData()), value.size());
    if (text.size() < width)
        text = left ? std::string(width - text.size(), fill) + text : text + std::string(width - text.size(), fill);
    return Utils::CmdBuf(text.data(), text.size());
}

// A failed tag write: the tag goes to the output, and a write refusal becomes error 148 naming
// the tag; other errors pass on.
[[noreturn]] void tagWriteFailed(int tag, const Utils::Exception &error, bool isWriteRefusal, Utils::Properties &output)
{
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_ERROR_TAG_NUMBER, static_cast<std::uint32_t>(tag)));
    if (!isWriteRefusal)
        throw error;
    throw Utils::Exception(LIBRVK_ERROR_FISCAL_PROPERTY_WRITE, error.extendedCode(),
                           Utils::StringUtils::format(L"%ls %d (%ls)", L"Ошибка программирования реквизита", tag,
                                                      error.description().c_str()));
}

}

Utils::CmdBuf Orbek50FiscalPrinter::moneyNumber(const Utils::Number &sum)
{
    std::uint64_t hundredths = (sum * Utils::Number(100)).round(0).toUInt64() & 0xFFFFFFFFFFFFull;
    Utils::CmdBuf bytes;
    for (int i = 0; i < 6; ++i) {
        bytes.push_back(static_cast<unsigned char>(hundredths & 0xFF));
        hundredths >>= 8;
    }
    while (bytes.size() > 1 && bytes[static_cast<int>(bytes.size() - 1)] == 0)
        bytes.resize(bytes.size() - 1);
    return bytes;
}

void Orbek50FiscalPrinter::writeTagValue(int tag, const Utils::CmdBuf &value, bool printable)
{
    // Single-byte code page: the digits and blanks of the padding are the same bytes.
    Utils::CmdBuf filled = value;
    if (tag == 1037)
        filled = padded(value, 16, true, '0');
    else if (tag == 1017 || tag == 1018 || tag == 1203 || tag == 1016 || tag == 1226)
        filled = padded(value, 12, false, ' ');
    if (filled.empty())
        return;
    // A buyer's personal data reaches neither the command's log line nor the frame dump.
    queryFiscal('a', 'A', {Utils::TLV(static_cast<std::uint16_t>(tag), filled).encode(), Orbek50Fields::decimal(printable ? 0 : 2)},
                0, -1, 0, Utils::JsonLogMask::isPersonalParameter(tag));
}

void Orbek50FiscalPrinter::writeUserTagValue(int number, const Utils::CmdBuf &value, bool printable)
{
    Utils::CmdBuf filled = value;
    if (number >= 3 && number <= 6 && filled.size() < 4)
        filled.resize(4, 0);
    if (filled.empty())
        return;
    queryFiscal('a', 'A',
                {Utils::TLV(static_cast<std::uint16_t>(number), filled).encode(), Orbek50Fields::decimal(printable ? 1 : 3)});
}

void Orbek50FiscalPrinter::writeUserAttributes(const Utils::Properties &user)
{
    for (const Utils::Property *property : user)
        writeUserTagValue(property->id(), property->asArrayWithEncoding(Utils::Encodings::CP866),
                          property->isPrintable());
}

void Orbek50FiscalPrinter::writeTagGuarded(int tag, const Utils::CmdBuf &value, bool printable,
                                           Utils::Properties &output)
{
    try {
        writeTagValue(tag, value, printable);
    } catch (const Utils::Exception &error) {
        tagWriteFailed(tag, error, error.code() == LIBRVK_ERROR_FISCAL_PROPERTY_WRITE, output);
    }
}

void Orbek50FiscalPrinter::writeFNTags(const Utils::Properties &input, Utils::Properties &output)
{
    for (const Utils::Property *property : input) {
        const int tag = property->id();
        if (tag < 0 || tag >= 65536 || tag == 1209)
            continue;
        const Utils::CmdBuf value = property->asArrayWithEncoding(getAttributesEncoding());
        checkCodingFNTags(tag, value);
        try {
            writeTagValue(tag, value, property->isPrintable());
        } catch (const Utils::Exception &error) {
            if ((tag == 1126 || tag == 1193 || tag == 1207) && !value.empty() && value[0] == 0)
                continue;
            const bool formatRefused =
                error.code() == LIBRVK_ERROR_INVALID_COMMAND_FORMAT && (tag == 1205 || tag == 1101);
            if (error.code() != LIBRVK_ERROR_FISCAL_PROPERTY_WRITE && !formatRefused)
                throw;
            tagWriteFailed(tag, error, true, output);
        }
    }
}

void Orbek50FiscalPrinter::writeFNAttributes(const Utils::Properties &input, Utils::Properties &output,
                                             const Utils::Properties &)
{
    forgetRegistrationData();
    writeFNTags(input, output);
}

}
