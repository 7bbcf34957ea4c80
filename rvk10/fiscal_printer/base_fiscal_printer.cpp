#include "fiscal_printer/base_fiscal_printer.h"

#include "fiscal_printer/fiscal_printer_handle.h"
#include "utils/array_property.h"
#include "utils/double_property.h"
#include "utils/exception.h"
#include "utils/fn_array_property.h"
#include "utils/no_required_param_exception.h"
#include "utils/property.h"
#include "utils/string_conversions.h"
#include "utils/string_utils.h"
#include "utils/tlv.h"
#include "utils/vln_property.h"

namespace Rvk10::FiscalPrinter {

namespace {

int taxRate(int type)
{
    switch (type) {
    case LIBRVK_TAX_VAT18:
    case LIBRVK_TAX_VAT118: return 18;
    case LIBRVK_TAX_VAT10:
    case LIBRVK_TAX_VAT110: return 10;
    case LIBRVK_TAX_VAT20:
    case LIBRVK_TAX_VAT120: return 20;
    case LIBRVK_TAX_VAT5:
    case LIBRVK_TAX_VAT105: return 5;
    case LIBRVK_TAX_VAT7:
    case LIBRVK_TAX_VAT107: return 7;
    case LIBRVK_TAX_VAT22:
    case LIBRVK_TAX_VAT122: return 22;
    default: return 0;
    }
}

}

BaseFiscalPrinter::BaseFiscalPrinter(void *handle, const Settings &settings)
    : FiscalPrinter(settings), m_handle(static_cast<FiscalPrinterHandle *>(handle))
{
}

const Utils::Property &BaseFiscalPrinter::requiredInput(const Utils::Properties &input, int id)
{
    const Utils::Property *property = input.getLast(id);
    if (!property)
        throw Utils::NoRequiredParamException(id);
    return *property;
}

const Utils::Property *BaseFiscalPrinter::optionalInput(const Utils::Properties &input, int id)
{
    return input.getLast(id);
}

bool BaseFiscalPrinter::isCertification()
{
    return FiscalPrinterHandle::isCertification();
}

void BaseFiscalPrinter::getRemoteServerInfo(const Utils::Properties &, Utils::Properties &, const Utils::Properties &) {}

bool BaseFiscalPrinter::findSettingValuePredicate(Utils::Property *parameter)
{
    return parameter && parameter->id() == LIBRVK_PARAM_SETTING_VALUE;
}

void BaseFiscalPrinter::formTLV(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &)
{
    const Utils::Property *ignoreEmptyInput = optionalInput(input, LIBRVK_PARAM_IGNORE_EMPTY);
    const bool ignoreEmpty = ignoreEmptyInput ? ignoreEmptyInput->asBool() : true;
    Utils::CmdBuf buffer;
    for (const Utils::Property *property : input) {
        if (!property || property->id() >= 65536 || property->id() < 0)
            continue;
        const Utils::CmdBuf value = property->asArrayWithEncoding(getAttributesEncoding());
        if (ignoreEmpty && value.empty())
            continue;
        buffer.append(Utils::TLV(static_cast<std::uint16_t>(property->id()), value).encode());
    }
    output.push_back(new Utils::ArrayProperty(LIBRVK_PARAM_TAG_VALUE, buffer));
}

void BaseFiscalPrinter::formNomenclature(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &)
{
    const std::uint32_t type = requiredInput(input, LIBRVK_PARAM_NOMENCLATURE_TYPE).asInteger();
    Utils::CmdBuf value;
    if (type == LIBRVK_NT_FURS) {
        const std::wstring serial = requiredInput(input, LIBRVK_PARAM_SERIAL_NUMBER).asString();
        if (serial.size() != 20)
            throw Utils::Exception(LIBRVK_ERROR_INVALID_SERIAL_NUMBER, L"Длина КиЗ не равна 20 символам");
        value = Utils::CmdBuf::fromString("RF");
        value.append(Utils::CmdBuf::fromString(serial, Utils::Encodings::CP866));
    } else if (type == LIBRVK_NT_MEDICINES || type == LIBRVK_NT_TOBACCO || type == LIBRVK_NT_SHOES) {
        const std::wstring serial = requiredInput(input, LIBRVK_PARAM_SERIAL_NUMBER).asString();
        const std::wstring gtin = requiredInput(input, LIBRVK_PARAM_GTIN).asString();
        if (!Utils::StringUtils::isNumber(gtin))
            throw Utils::Exception(LIBRVK_ERROR_INVALID_GTIN, L"GTIN не число");
        if (gtin.size() != 14)
            throw Utils::Exception(LIBRVK_ERROR_INVALID_GTIN, L"Длина GTIN не равна 14 символам");
        const auto number = Utils::StringUtils::fromWString<unsigned long long>(gtin);
        Utils::CmdBuf serialBytes = Utils::CmdBuf::fromString(serial, Utils::Encodings::CP866);
        if (type == LIBRVK_NT_TOBACCO)
            while (serialBytes.size() < 13)
                serialBytes.push_back(0x20);
        value = Utils::CmdBuf::fromString("DM");
        for (int shift = 40; shift >= 0; shift -= 8)
            value.push_back(static_cast<unsigned char>((number >> shift) & 0xFF));
        value.append(serialBytes);
    } else {
        throw Utils::Exception(LIBRVK_ERROR_INVALID_NOMENCLATURE_TYPE, std::wstring());
    }
    output.push_back(new Utils::ArrayProperty(LIBRVK_PARAM_TAG_VALUE, value));
}

Utils::Number BaseFiscalPrinter::calculateTaxSum(librvk_tax_type type, const Utils::Number &sum)
{
    if (type == LIBRVK_TAX_VAT0 || type == LIBRVK_TAX_NO)
        return Utils::Number();
    const Utils::Number divisor = Utils::Number(1) + Utils::Number(taxRate(type)) / Utils::Number(100);
    const Utils::Number net = (sum / divisor).round(2);
    return sum - net;
}

void BaseFiscalPrinter::utilCalcTax(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &)
{
    const Utils::Property &typeInput = requiredInput(input, LIBRVK_PARAM_TAX_TYPE);
    const Utils::Property &sumInput = requiredInput(input, LIBRVK_PARAM_SUM);
    const auto type = static_cast<librvk_tax_type>(typeInput.asInteger());
    const Utils::Number tax = calculateTaxSum(type, sumInput.asMoney());
    output.push_back(new Utils::DoubleProperty(LIBRVK_PARAM_SUM, tax.toDouble()));
}

void BaseFiscalPrinter::utilConvertTagValue(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &)
{
    const Utils::Property &value = requiredInput(input, LIBRVK_PARAM_TAG_VALUE);
    const Utils::Property &type = requiredInput(input, LIBRVK_PARAM_TAG_TYPE);
    const Utils::CmdBuf bytes = value.asArray();
    if (type.asInteger() == LIBRVK_TAG_TYPE_VLN)
        output.push_back(new Utils::VLNProperty(LIBRVK_PARAM_TAG_VALUE, bytes));
    else
        output.push_back(new Utils::FNArrayProperty(LIBRVK_PARAM_TAG_VALUE, bytes));
}

Utils::CmdBuf BaseFiscalPrinter::driverVersionToBuffer()
{
    Utils::CmdBuf buffer(16);
    const unsigned char head[] = {10, 10, 8, 0, 0, 0x72};
    for (int i = 0; i < 6; ++i)
        buffer[i] = head[i];
    std::vector<std::wstring> parts = Utils::StringUtils::split(std::wstring(FiscalPrinterHandle::VERSION), L"-", true);
    if (!parts.empty())
        parts.erase(parts.begin());
    const std::string suffix = Utils::Encodings::to_char(Utils::StringUtils::join(parts, L"-"), Utils::Encodings::UTF8);
    for (std::size_t i = 0; i < suffix.size() && i < 10; ++i)
        buffer[static_cast<int>(6 + i)] = static_cast<unsigned char>(suffix[i]);
    return buffer;
}

}
