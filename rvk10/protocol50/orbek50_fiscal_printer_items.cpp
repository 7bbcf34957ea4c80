// Positions of the open receipt on the protocol 5.0 device: the limits of sums and quantities,
// the position commands and the attributes written with them.
#include <json/value.h>

#include "protocol50/orbek50_fiscal_printer.h"

#include "librvk10_constants.h"
#include "protocol50/orbek50_fields.h"
#include "utils/encodings.h"
#include "utils/logger.h"
#include "utils/no_required_param_exception.h"
#include "utils/property.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

// The largest sum of the six-byte money number: 2^48 - 1 hundredths.
const Utils::Number &moneyLimit()
{
    static const Utils::Number limit = Utils::Number::fromString("2814749767106.55");
    return limit;
}

void checkRange(const Utils::Number &value, const Utils::Number &limit, int error)
{
    if (value.isNull() || value < Utils::Number(0) || value > limit)
        throw Utils::Exception(error, std::wstring());
}

int positionFormFlags(const Utils::Property *form)
{
    if (!form)
        return 0;
    switch (form->asInteger()) {
    case LIBRVK_RPF_ONLY_ELECTRONIC:
        return 4;
    case LIBRVK_RPF_ONLY_PRINT:
        return 8;
    default:
        return 0;
    }
}

}

void Orbek50FiscalPrinter::checkSum(const Utils::Number &sum)
{
    checkRange(sum, moneyLimit(), LIBRVK_ERROR_INVALID_SUM);
}

void Orbek50FiscalPrinter::checkTaxSum(const Utils::Number &sum)
{
    checkRange(sum, moneyLimit(), LIBRVK_ERROR_INVALID_TAX_SUM);
}

void Orbek50FiscalPrinter::checkQuantity(const Utils::Number &quantity)
{
    checkRange(quantity, Utils::Number(99999999), LIBRVK_ERROR_INVALID_QUANTITY);
}

void Orbek50FiscalPrinter::checkExciseSum(const Utils::Number &sum)
{
    checkRange(sum, moneyLimit(), LIBRVK_ERROR_INVALID_EXCISE_SUM);
}

bool Orbek50FiscalPrinter::isCorrectionReceiptOpened() const
{
    return currentReceiptType >= LIBRVK_RT_SELL_CORRECTION && currentReceiptType <= LIBRVK_RT_BUY_RETURN_CORRECTION;
}

void Orbek50FiscalPrinter::registration(const Utils::Properties &input, Utils::Properties &output,
                                        const Utils::Properties &user)
{
    if (input.isExists(LIBRVK_PARAM_MARKING_CODE))
        throw Utils::Exception(LIBRVK_ERROR_NOT_SUPPORTED, L"Регистрация маркированных позиций не поддерживается");
    if (input.isExists(LIBRVK_PARAM_MODE))
        throw Utils::Exception(LIBRVK_ERROR_NOT_SUPPORTED, L"Виртуальный режим не поддерживается");
    immediatelyRegistration(input, output, user, false);
}

void Orbek50FiscalPrinter::immediatelyRegistration(const Utils::Properties &input, Utils::Properties &output,
                                                   const Utils::Properties &user, bool)
{
    const Utils::Property &priceParameter = requiredInput(input, LIBRVK_PARAM_PRICE);
    const Utils::Property &quantityParameter = requiredInput(input, LIBRVK_PARAM_QUANTITY);
    const Utils::Property *sumParameter = optionalInput(input, LIBRVK_PARAM_POSITION_SUM);
    const Utils::Property *taxTypeParameter = optionalInput(input, LIBRVK_PARAM_TAX_TYPE);
    const Utils::Property *taxSumParameter = optionalInput(input, LIBRVK_PARAM_TAX_SUM);
    const Utils::Property *nameParameter = optionalInput(input, LIBRVK_PARAM_COMMODITY_NAME);
    const Utils::Property *departmentParameter = optionalInput(input, LIBRVK_PARAM_DEPARTMENT);
    const Utils::Property *discountParameter = optionalInput(input, LIBRVK_PARAM_INFO_DISCOUNT_SUM);
    const Utils::Property *objectParameter = optionalInput(input, 1212);
    const Utils::Property *methodParameter = optionalInput(input, 1214);
    const Utils::Property *formParameter = optionalInput(input, LIBRVK_PARAM_REGISTRATION_POSITION_FORM);

    const int taxCode = taxTypeParameter ? driverTaxTypeToEcr(static_cast<int>(taxTypeParameter->asInteger())) : 6;
    const Utils::Number price = priceParameter.asMoney();
    const Utils::Number quantity = quantityParameter.asNumber().round(6);
    const Utils::Number sum = sumParameter ? sumParameter->asMoney() : (price * quantity).round(2);
    Utils::Number taxSum = taxSumParameter ? taxSumParameter->asMoney() : Utils::Number(0);
    int method = methodParameter ? static_cast<int>(methodParameter->asInteger()) : 0;
    if (method == 0)
        method = 4;
    const int object = objectParameter ? static_cast<int>(objectParameter->asInteger()) : 0;
    const std::wstring discount = discountParameter ? discountParameter->asString() : std::wstring();

    if (!nameParameter && method != 3)
        throw Utils::NoRequiredParamException(LIBRVK_PARAM_COMMODITY_NAME);
    std::wstring name = nameParameter ? nameParameter->asString().substr(0, 128) : std::wstring();
    if (name.empty() && method != 3)
        throw Utils::Exception(LIBRVK_ERROR_INVALID_PARAM, L"Нeкорректное значение параметра LIBRVK_PARAM_COMMODITY_NAME");
    if (method == 3 && !settings().UseCommodityNameForAdvance)
        name.clear();

    checkSum(price);
    checkSum(sum);
    checkTaxSum(taxSum);
    checkQuantity(quantity);
    if (const Utils::Property *excise = optionalInput(input, 1229))
        checkExciseSum(excise->asMoney());
    if ((taxCode == 5 || taxCode == 6) && (taxSum == sum || taxSum.isZero()))
        taxSum = sum;
    const int form = positionFormFlags(formParameter);

    if (isCorrectionReceiptOpened() && !correctionAcceptsItems) {
        correctionItemRecorded = true;
        correctionItemSum = sum;
        return;
    }

    if (departmentParameter && readJsonSetting(299).asInt() != 0) {
        const unsigned department = departmentParameter->asInteger();
        const unsigned char code = static_cast<unsigned char>(department == 0 ? 0x31 : 0x30 + department);
        try {
            writeUserTagValue(1, Utils::CmdBuf(&code, 1), true);
        } catch (const Utils::Exception &error) {
            if (error.code() == LIBRVK_ERROR_INVALID_COMMAND_FORMAT)
                throw Utils::Exception(LIBRVK_ERROR_INVALID_DEPARTMENT, std::wstring());
            throw;
        }
    }
    bool discountOk = false;
    const Utils::Number discountValue =
        Utils::Number::fromString(Utils::Encodings::to_char(discount, Utils::Encodings::UTF8), &discountOk);
    if (!discount.empty() && discountOk && !discountValue.isZero()) {
        const std::string bytes = Utils::Encodings::to_char(discount, Utils::Encodings::CP866);
        writeUserTagValue(2, Utils::CmdBuf(bytes.data(), bytes.size()), true);
    } else if (form == 8) {
        writeUserTagValue(2, Orbek50Fields::text("0"), true);
    }
    try {
        writeUserAttributes(user);
    } catch (const Utils::Exception &error) {
        throw Utils::Exception(error.code(), error.extendedCode(), error.description());
    }

    queryFiscal('b', 'A', {Orbek50Fields::text(std::to_string(form))});
    for (const Utils::Property *product : input) {
        if (product->id() == LIBRVK_PARAM_PRODUCT_CODE)
            throw Utils::Exception(LIBRVK_ERROR_INVALID_NOMENCLATURE_TYPE, std::wstring());
    }
    for (const Utils::Property *property : input) {
        const int tag = property->id();
        if (tag < 0 || tag >= 65536 || tag == 1212 || tag == 1214 || tag == 2108)
            continue;
        Utils::CmdBuf value;
        if (tag == 1229) {
            value = moneyNumber(property->asMoney());
        } else if (tag == 1222 && property->asInteger() == 0) {
            continue;
        } else {
            value = property->asArrayWithEncoding(getAttributesEncoding());
            if (tag == 1300 && value.size() > 32)
                value.resize(32);
            else if (tag == 1308 && value.size() == 68)
                value = Utils::CmdBuf(value.constData() + 8, 23);
            else if (tag == 1309 && value.size() == 150)
                value.resize(14);
        }
        writeTagGuarded(tag, value, property->isPrintable(), output);
    }

    const std::string nameBytes = Utils::Encodings::to_char(name, Utils::Encodings::CP866);
    Fields fields{Utils::CmdBuf(nameBytes.data(), nameBytes.size()),
                  Orbek50Fields::text(price.toString()),
                  Orbek50Fields::text(quantity.toString()),
                  Orbek50Fields::text(sum.toString()),
                  Orbek50Fields::text(std::to_string(taxCode)),
                  Orbek50Fields::text(taxSum.toString()),
                  Orbek50Fields::text(std::to_string(method))};
    const bool objectLeftOut = object == 0 && omitPaymentObject;
    if (!objectLeftOut)
        fields.push_back(Orbek50Fields::text(std::to_string(object == 0 ? 1 : object)));
    try {
        queryFiscal('b', 'B', fields);
    } catch (const Utils::Exception &error) {
        if (error.code() != LIBRVK_ERROR_INVALID_COMMAND_FORMAT || !objectLeftOut)
            throw;
        // The device wants the payment object: sent from now on.
        omitPaymentObject = false;
        fields.push_back(Orbek50Fields::text("1"));
        queryFiscal('b', 'B', fields);
    }
}

void Orbek50FiscalPrinter::addTimeZoneToSalesNoticeIfNeeded()
{
    // Only marked positions raise the notice, and they are not registered by this driver yet.
    salesNoticeMarkPending = false;
}

}
