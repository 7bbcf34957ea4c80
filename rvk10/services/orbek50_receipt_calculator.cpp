#include "services/orbek50_receipt_calculator.h"

#include <algorithm>
#include <cstdint>

#include "librvk10_constants.h"
#include "services/orbek50_device.h"
#include "utils/exception.h"
#include "utils/property.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

constexpr int REGISTRATION_TAGS[] = {1048, 1018, 1037, 1036, 1009, 1187};

// The length of a parameter's value: characters of a text, bytes of anything else.
std::uint32_t valueLength(const Utils::Property &property)
{
    if (property.type() == Utils::Property::String)
        return static_cast<std::uint32_t>(property.asString().size());
    return static_cast<std::uint32_t>(property.asArray().size());
}

// The cost of an optional attribute: its value plus tag and length, 0 when absent.
std::uint32_t tagCost(const Utils::Properties &input, int id)
{
    const Utils::Property *property = input.get(id);
    return property ? valueLength(*property) + 4 : 0;
}

std::uint64_t hundredths(const Utils::Number &amount)
{
    return (amount * Utils::Number(100)).toUInt64();
}

bool isProductCode(int id)
{
    return id == LIBRVK_PARAM_PRODUCT_CODE || (id >= 1300 && id <= 1325);
}

}

Orbek50ReceiptCalculator::Orbek50ReceiptCalculator(IOrbek50Device *printer)
    : printer(printer)
    , reducedVatTypes{LIBRVK_TAX_VAT5,   LIBRVK_TAX_VAT7,  LIBRVK_TAX_VAT105,
                      LIBRVK_TAX_VAT107, LIBRVK_TAX_VAT22, LIBRVK_TAX_VAT122}
{
}

void Orbek50ReceiptCalculator::update()
{
    if (!registrationLengths.empty())
        return;
    for (int tag : REGISTRATION_TAGS) {
        std::uint32_t length = 0;
        try {
            if (printer)
                length = static_cast<std::uint32_t>(printer->registrationParam(tag).size());
        } catch (const Utils::Exception &) {
            length = 0;
        }
        registrationLengths.emplace(tag, length);
    }
}

void Orbek50ReceiptCalculator::startReceipt()
{
    size = 0;
    usedTaxTypes.clear();
    markingBlockCounted = paymentsBlockCounted = reducedVatBlockCounted = false;
    update();
}

void Orbek50ReceiptCalculator::reset()
{
    startReceipt();
}

std::uint32_t Orbek50ReceiptCalculator::registrationLength(int tag)
{
    return registrationLengths.try_emplace(tag, 0).first->second;
}

void Orbek50ReceiptCalculator::addOnce(bool &counted, std::uint32_t bytes)
{
    if (!counted)
        size += bytes;
    counted = true;
}

std::uint32_t Orbek50ReceiptCalculator::vlnSize(std::uint64_t value)
{
    std::uint32_t bytes = 0;
    for (; value != 0; value >>= 8)
        ++bytes;
    return bytes;
}

int Orbek50ReceiptCalculator::percentOf(std::uint32_t size)
{
    const std::int64_t percent = static_cast<std::int64_t>(size) * 100 / DOCUMENT_LIMIT;
    return percent == 0 ? 1 : static_cast<int>(percent);
}

void Orbek50ReceiptCalculator::openReceipt(const Utils::Properties &input)
{
    startReceipt();
    size = 9;
    size += registrationLength(1048) + 4;
    size += registrationLength(1018) + 38;
    size += registrationLength(1037) + 4;
    size += registrationLength(1036) + 4;
    size += registrationLength(1009) + 76;
    if (input.isExists(1187))
        size += tagCost(input, 1187);
    else
        size += registrationLength(1187) + 4;
    if (printer) {
        const std::wstring name = printer->operatorName();
        if (!name.empty())
            size += static_cast<std::uint32_t>(name.size()) + 4;
        const std::wstring vatin = printer->operatorVatin();
        if (!vatin.empty())
            size += static_cast<std::uint32_t>(vatin.size()) + 4;
    }
    for (int tag : {1008, 1117, 1060, 1192, 1256, 1270, 1084, 1261})
        size += tagCost(input, tag);
    if (input.isExists(1125))
        size += 5;
}

void Orbek50ReceiptCalculator::registration(const Utils::Properties &input)
{
    const Utils::Property *taxProperty = input.get(LIBRVK_PARAM_TAX_TYPE);
    const int taxType = taxProperty ? static_cast<int>(taxProperty->asInteger()) : LIBRVK_TAX_NO;
    if (std::find(usedTaxTypes.begin(), usedTaxTypes.end(), taxType) == usedTaxTypes.end()) {
        if (std::find(reducedVatTypes.begin(), reducedVatTypes.end(), taxType) != reducedVatTypes.end()) {
            addOnce(reducedVatBlockCounted, 4);
            size += 9;
        }
        size += 7;
        usedTaxTypes.push_back(taxType);
    }

    const Utils::Property *markingCode = input.get(LIBRVK_PARAM_MARKING_CODE);
    if (markingCode) {
        addOnce(markingBlockCounted, 5);
        size += 23;
        if (input.isExists(LIBRVK_PARAM_MARKING_FRACTIONAL_QUANTITY))
            size += 4 + tagCost(input, LIBRVK_PARAM_MARKING_FRACTIONAL_QUANTITY) + 10;
        size += static_cast<std::uint32_t>(markingCode->asArray().size()) + 4;
    } else if (input.isExists(LIBRVK_PARAM_MEASUREMENT_UNIT) || input.isExists(2108)) {
        size += 5;
    }

    bool productCodeBlock = markingCode != nullptr;
    for (const Utils::Property *property : input) {
        if (!isProductCode(property->id()))
            continue;
        if (!productCodeBlock)
            size += 4;
        productCodeBlock = true;
        size += static_cast<std::uint32_t>(property->asString().size()) + 4;
    }

    size += 10;
    size += tagCost(input, LIBRVK_PARAM_COMMODITY_NAME);
    size += 17;

    const Utils::Property *priceProperty = input.get(LIBRVK_PARAM_PRICE);
    const std::uint64_t price = priceProperty ? hundredths(priceProperty->asNumber()) : 0;
    size += vlnSize(price) + 4;

    const Utils::Property *positionSum = input.get(LIBRVK_PARAM_POSITION_SUM);
    std::uint64_t sum = 0;
    if (positionSum && positionSum->asInteger() != 0) {
        sum = hundredths(positionSum->asNumber());
    } else {
        const Utils::Property *quantity = input.get(LIBRVK_PARAM_QUANTITY);
        const Utils::Number count = quantity ? quantity->asNumber() : Utils::Number(0);
        sum = (Utils::Number(static_cast<unsigned long long>(price)) * count).toUInt64();
    }
    size += vlnSize(sum) + 4;

    for (int tag : {1260, 1191})
        size += tagCost(input, tag);
    if (input.isExists(1222))
        size += 5;
    for (int tag : {1223, 1224, 1226})
        size += tagCost(input, tag);
    if (const Utils::Property *excise = input.get(1229))
        size += vlnSize(hundredths(excise->asNumber())) + 4;
    for (int tag : {1230, 1231})
        size += tagCost(input, tag);
}

void Orbek50ReceiptCalculator::payment(const Utils::Properties &input)
{
    addOnce(paymentsBlockCounted, 4);
    size += 4;
    if (const Utils::Property *sum = input.get(LIBRVK_PARAM_PAYMENT_SUM))
        size += vlnSize(hundredths(sum->asMoney())) + 4;
    size += 5;
    size += tagCost(input, LIBRVK_PARAM_ELECTRONICALLY_ID);
    size += tagCost(input, LIBRVK_PARAM_ELECTRONICALLY_ADD_INFO);
}

}
