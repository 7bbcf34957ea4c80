// Positions of the open receipt on the protocol 5.0 device: the limits of sums and quantities,
// the position commands and the attributes written with them.
#include <json/value.h>

#include "protocol50/orbek50_fiscal_printer.h"
#include "protocol50/orbek50_json_settings.h"

#include <cwchar>

#include "fiscal_printer/fiscal_printer_error.h"
#include "librvk10_constants.h"
#include "protocol50/orbek50_fields.h"
#include "services/orbek50_device_services.h"
#include "utils/encodings.h"
#include "utils/fn_array_property.h"
#include "utils/integer_property.h"
#include "utils/logger.h"
#include "utils/no_required_param_exception.h"
#include "utils/property.h"
#include "utils/time_utils.h"
#include "utils/tlv.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

// The largest sum of the six-byte money number: 2^48 - 1 hundredths.
const Utils::Number &moneyLimit()
{
    static const Utils::Number limit = Utils::Number::fromString("2814749767106.55");
    return limit;
}

// The last parameter of either id (a parameter and its tag twin fill one slot).
const Utils::Property *lastOf(const Utils::Properties &input, int id, int twin)
{
    const Utils::Property *found = nullptr;
    for (const Utils::Property *property : input)
        if (property->id() == id || property->id() == twin)
            found = property;
    return found;
}

// A code or identifier as bytes: a text in UTF-8, bytes as they are.
Utils::CmdBuf bytesOf(const Utils::Property &property)
{
    return property.type() == Utils::Property::String
               ? Orbek50Fields::text(Utils::Encodings::to_char(property.asString(), Utils::Encodings::UTF8))
               : property.asArray();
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
    // Virtual mode registers nothing and only counts the item in the size estimate.
    if (!input.isExists(LIBRVK_PARAM_MODE)) {
        if (!mergingOn()) {
            immediatelyRegistration(input, output, user, false);
        } else {
            // Registered for the fiscal storage now; the paper gets the merged line later. The
            // form appended last wins over one the caller gave.
            Utils::Properties copy(input);
            Utils::IntegerProperty electronic(LIBRVK_PARAM_REGISTRATION_POSITION_FORM, LIBRVK_RPF_ONLY_ELECTRONIC);
            copy.push_back(&electronic);
            immediatelyRegistration(copy, output, user, false);
            Utils::IntegerProperty printOnly(LIBRVK_PARAM_REGISTRATION_POSITION_FORM, LIBRVK_RPF_ONLY_PRINT);
            copy.list().back() = &printOnly;
            const MarkingTable table = markingTable();
            receiptItems.add(new Scripting::ReceiptItem(copy, user, &table));
        }
    }
    services().itemRegistered(input, output);
    if (input.isExists(LIBRVK_PARAM_MARKING_CODE))
        salesNoticeMarkPending = true;
}

void Orbek50FiscalPrinter::immediatelyRegistration(const Utils::Properties &input, Utils::Properties &output,
                                                   const Utils::Properties &user, bool merged)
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
    const Utils::Property *codeParameter = optionalInput(input, LIBRVK_PARAM_MARKING_CODE);
    const Utils::Property *fractionParameter = optionalInput(input, LIBRVK_PARAM_MARKING_FRACTIONAL_QUANTITY);
    const Utils::Property *measureParameter = lastOf(input, LIBRVK_PARAM_MEASUREMENT_UNIT, 2108);
    const Utils::Property *modeParameter = lastOf(input, LIBRVK_PARAM_MARKING_PROCESSING_MODE, 2102);
    const Utils::Property *statusParameter = lastOf(input, LIBRVK_PARAM_MARKING_CODE_STATUS, 2110);
    const Utils::Property *productIdParameter = lastOf(input, LIBRVK_PARAM_MARKING_PRODUCT_ID, 2101);
    const Utils::Property *codeTypeParameter = optionalInput(input, LIBRVK_PARAM_MARKING_CODE_TYPE);
    // The format version is asked only when a position needs it.
    const bool needsFormat = codeParameter || fractionParameter || measureParameter || settings().AutoMeasurementUnit ||
                             input.isExists(LIBRVK_PARAM_PRODUCT_CODE);
    const bool format12 = needsFormat && ffdVersion() >= LIBRVK_FFD_1_2;
    const bool marked12 = codeParameter && format12;
    if (marked12 && !modeParameter)
        throw Utils::NoRequiredParamException(LIBRVK_PARAM_MARKING_PROCESSING_MODE);
    if (marked12 && !statusParameter)
        throw Utils::NoRequiredParamException(LIBRVK_PARAM_MARKING_CODE_STATUS);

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

    if (codeParameter && input.isExists(1162))
        throw Utils::Exception(LIBRVK_ERROR_MARKING_CODE_CONFLICT, std::wstring());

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

    if (departmentParameter && readJsonSetting(SETTING_USE_SECTIONS).asInt() != 0) {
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

    if (marked12) {
        beginMarkedPosition(*codeParameter, form, *modeParameter, *statusParameter, codeTypeParameter,
                            productIdParameter, merged);
    } else {
        queryFiscal('b', 'A', {Orbek50Fields::text(std::to_string(form))});
        if (codeParameter) {
            const Fields answer = queryFiscal('b', 'E', {Orbek50Fields::text("1"), bytesOf(*codeParameter)});
            output.push_back(new Utils::FNArrayProperty(1162, answer.empty() ? Utils::CmdBuf() : answer[0]));
        }
    }
    for (const Utils::Property *product : input) {
        if (product->id() != LIBRVK_PARAM_PRODUCT_CODE)
            continue;
        if (!format12)
            throw Utils::Exception(LIBRVK_ERROR_INVALID_NOMENCLATURE_TYPE, std::wstring());
        queryFiscal('b', 'E',
                    {Orbek50Fields::text("1"),
                     Orbek50Fields::text(Utils::Encodings::to_char(product->asString(), Utils::Encodings::UTF8))});
    }
    if (format12 && fractionParameter)
        writeTagValue(1291, fractionalQuantity(fractionParameter->asString()), true);
    if (format12 && measureParameter) {
        writeTagValue(2108, measureParameter->asArrayWithEncoding(getAttributesEncoding()),
                      measureParameter->isPrintable());
    } else if (format12 && settings().AutoMeasurementUnit) {
        const unsigned char piece = 0x00;
        writeTagValue(2108, Utils::CmdBuf(&piece, 1), true);
    }
    for (const Utils::Property *property : input) {
        const int tag = property->id();
        if (tag < 0 || tag >= 65536 || tag == 1212 || tag == 1214 || tag == 2108)
            continue;
        if (marked12 && (tag == 2102 || tag == 2110 || tag == 2106 || tag == 2101))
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
                  Orbek50Fields::text(price.round(2).toString()),
                  Orbek50Fields::text(quantity.toString()),
                  Orbek50Fields::text(sum.round(2).toString()),
                  Orbek50Fields::text(std::to_string(taxCode)),
                  Orbek50Fields::text(taxSum.round(2).toString()),
                  Orbek50Fields::text(std::to_string(method))};
    const bool objectLeftOut = object == 0 && omitPaymentObject;
    if (!objectLeftOut)
        fields.push_back(Orbek50Fields::text(std::to_string(object == 0 ? 1 : object)));
    const char command = marked12 ? 'R' : 'B';
    try {
        queryFiscal('b', command, fields);
    } catch (const Utils::Exception &error) {
        if (error.code() != LIBRVK_ERROR_INVALID_COMMAND_FORMAT || !objectLeftOut)
            throw;
        // The device wants the payment object: sent from now on.
        omitPaymentObject = false;
        fields.push_back(Orbek50Fields::text("1"));
        queryFiscal('b', command, fields);
    }
    if (marked12)
        markingCodesRegistered = true;
}

Utils::CmdBuf Orbek50FiscalPrinter::markingCodeBytes(const Utils::Property &code)
{
    return Scripting::ReceiptItem::codeBytes(code);
}

void Orbek50FiscalPrinter::beginMarkedPosition(const Utils::Property &code, int form, const Utils::Property &mode,
                                               const Utils::Property &status, const Utils::Property *codeType,
                                               const Utils::Property *productId, bool merged)
{
    const Utils::CmdBuf bytes = markingCodeBytes(code);
    const MarkingTable table = markingTable();
    Logger::instance()->info(FiscalPrinter::TAG, L"Чтение таблицы КМ (%d элементов)", static_cast<int>(table.count()));
    const MarkingCode *entry = Scripting::ReceiptItem::findCode(table, bytes);
    if (!entry)
        throw Utils::Exception(LIBRVK_ERROR_INVALID_MARKING_CODE, std::wstring());
    Fields fields{Orbek50Fields::decimal(form), Orbek50Fields::decimal(mode.asInteger()),
                  Orbek50Fields::decimal(status.asInteger()), Orbek50Fields::decimal(entry->validationResult),
                  merged ? Utils::CmdBuf() : bytes};
    const bool withType = codeType && codeType->asInteger() != LIBRVK_MCT12_AUTO;
    if (withType)
        fields.push_back(Orbek50Fields::decimal(codeType->asInteger()));
    if (productId) {
        if (!withType)
            fields.emplace_back();
        fields.push_back(bytesOf(*productId));
    }
    try {
        queryFiscal('b', 'Q', fields);
    } catch (const Utils::Exception &error) {
        if (merged && error.code() == LIBRVK_ERROR_INVALID_COMMAND_LENGTH)
            throw Utils::Exception(LIBRVK_ERROR_NOT_SUPPORTED, L"Не поддерживается в данной версии (объединение позиций)");
        throw;
    }
}

Utils::CmdBuf Orbek50FiscalPrinter::fractionalQuantity(const std::wstring &text)
{
    const std::size_t slash = text.find(L'/');
    const auto whole = [](const std::wstring &part, long long &value) {
        if (part.empty() || part.size() > 18 || part.find_first_not_of(L"0123456789") != std::wstring::npos)
            return false;
        value = std::wcstoll(part.c_str(), nullptr, 10);
        return true;
    };
    long long numerator = 0;
    long long denominator = 0;
    if (slash == std::wstring::npos || !whole(text.substr(0, slash), numerator) ||
        !whole(text.substr(slash + 1), denominator) || numerator == 0 || numerator >= denominator)
        throw Utils::Exception(LIBRVK_ERROR_INVALID_QUANTITY, std::wstring());
    const std::string utf8 = Utils::Encodings::to_char(text, Utils::Encodings::UTF8);
    return Utils::TLV::fromTLVs({Utils::TLV(1292, Utils::CmdBuf(utf8.data(), utf8.size())),
                                 Utils::TLV(1293, Utils::Property::numberToArray(Utils::Number(static_cast<unsigned long long>(numerator)), false)),
                                 Utils::TLV(1294, Utils::Property::numberToArray(Utils::Number(static_cast<unsigned long long>(denominator)), false))});
}

void Orbek50FiscalPrinter::registrationItemsFromBuffer()
{
    if (receiptItems.count() == 0)
        return;
    receiptItems.merge(mergePositions || settings().MergeReceiptItems == LIBRVK_MERGE_RECEIPT_ALL);
    for (unsigned i = 0; i < receiptItems.count(); ++i) {
        const Scripting::ReceiptItem &item = *receiptItems.get(i);
        Utils::Properties scratch;
        try {
            immediatelyRegistration(item.getIn(), scratch, item.getUser(), item.isMerge());
        } catch (...) {
            scratch.reset();
            throw;
        }
        scratch.reset();
    }
    receiptItems.clear();
    mergePositions = false;
    for (const std::unique_ptr<Receipt::Item> &item : afterPositionsItems) {
        try {
            if (item->kind() == Receipt::Item::Text)
                doPrintText(static_cast<const Receipt::ItemText &>(*item));
        } catch (const Utils::Exception &error) {
            Logger::instance()->warn(FiscalPrinter::TAG, L"Ошибка печати дополнительных элементов документа после позиций (%ls)",
                                     FiscalPrinterError(error).description().c_str());
            break;
        }
    }
}

void Orbek50FiscalPrinter::addTimeZoneToSalesNoticeIfNeeded()
{
    if (!(firmwareGeneration & 0x02) || !salesNoticeMarkPending)
        return;
    salesNoticeMarkPending = false;
    try {
        int zone = receiptTimeZone;
        if (zone >= 1) {
            Logger::instance()->info(FiscalPrinter::TAG, L"Часовая зона %d берется из реквизитов чека!", zone);
        } else {
            zone = settings().TimeZone;
            if (zone == 0) {
                const int offset = Utils::TimeUtils::tzOffset(false);
                const int hours = offset / 3600;
                zone = hours >= 2 && hours <= 12 ? hours - 1 : 2;
                Logger::instance()->info(FiscalPrinter::TAG,
                                         L"Часовая зона считана из устройства (смещение %d, часовая зона %d)", offset,
                                         hours - 1);
            }
        }
        const unsigned char value = static_cast<unsigned char>(zone);
        queryFiscal('b', 'S', {Orbek50Fields::text("0"), Utils::TLV(1011, Utils::CmdBuf(&value, 1)).encode()});
    } catch (const Utils::Exception &error) {
        Logger::instance()->error(FiscalPrinter::TAG, L"Не удалось подать часовую зону в уведомление (тег 1011): [%d] %ls",
                                  error.code(), error.description().c_str());
    }
}

}
