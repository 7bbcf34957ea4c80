// Marking codes on the protocol 5.0 device: a code parsed by the register into the form of
// attribute 1162, and the validation of a code before it is sold (the fiscal storage's and the
// marking server's judgement, then the cashier's accept or decline), run by the device's
// marking engine; without an engine the validation answers "not supported".
#include "protocol50/orbek50_fiscal_printer.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fiscal_printer/fiscal_printer_error.h"
#include "librvk10_constants.h"
#include "protocol50/orbek50_fields.h"
#include "scripting/receipt_item.h"
#include "services/device_marking_impl.h"
#include "services/driver_marking_impl.h"
#include "services/orbek50_device_services.h"
#include "services/marking_code.h"
#include "services/marking_impl.h"
#include "transports/base64.h"
#include "transports/orbek50_errors.h"
#include "utils/array_property.h"
#include "utils/bool_property.h"
#include "utils/checksums.h"
#include "utils/encodings.h"
#include "utils/gs1_parser.h"
#include "utils/integer_property.h"
#include "utils/logger.h"
#include "utils/property.h"
#include "utils/string_property.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

const char *const MARKING_TAG = "FiscalPrinter";

bool validPlannedStatus(int status)
{
    return (status >= 1 && status <= 6) || status == 255;
}

// The code's type as the storage takes it and the offsets of the last AI 91 and AI 92.
struct MarkingKind {
    unsigned typeByte = 0;
    unsigned offset91 = 0;
    unsigned offset92 = 0;
};

MarkingKind gs1Offsets(const std::vector<Utils::GS1Parser::GS1Tag> &tags)
{
    MarkingKind kind;
    for (const auto &tag : tags) {
        if (tag.tag == 91)
            kind.offset91 = tag.position;
        if (tag.tag == 92)
            kind.offset92 = tag.position;
    }
    return kind;
}

bool looksLikeShortCode(const Utils::CmdBuf &code)
{
    static const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!\u201D%&\u2019()*+,-./_:;=<>?";
    if (code.size() != 29)
        return false;
    for (std::size_t i = 0; i < code.size(); ++i)
        if (alphabet.find(static_cast<char>(code.constData()[i])) == std::string::npos)
            return false;
    return true;
}

MarkingKind detectKind(const Utils::CmdBuf &code)
{
    const std::string text(reinterpret_cast<const char *>(code.constData()), code.size());
    try {
        const std::vector<Utils::GS1Parser::GS1Tag> tags = Utils::GS1Parser::parseTags(text);
        int type = -1;
        for (const auto &tag : tags) {
            if (tag.tag == 92 && tag.value.size() == 88) {
                type = 2;
            } else if (tag.tag == 92 && tag.value.size() == 44) {
                const std::vector<unsigned char> decoded = Utils::base64_decode(tag.value);
                if (decoded.size() == 32) {
                    std::uint32_t stored = 0;
                    std::memcpy(&stored, decoded.data() + 28, 4);
                    type = Utils::crc32(decoded.data(), 28, 0xFFFFFFFFu) == stored ? 4 : 3;
                } else {
                    type = 4;
                }
            } else if (tag.tag == 93) {
                type = 5;
            }
        }
        if (type < 0)
            throw Utils::Exception(LIBRVK_ERROR_INVALID_GS1, L"Необходимые теги не найдены");
        MarkingKind kind = gs1Offsets(tags);
        kind.typeByte = static_cast<unsigned>(type);
        return kind;
    } catch (const Utils::Exception &) {
        MarkingKind kind;
        kind.typeByte = looksLikeShortCode(code) ? 1 : 0;
        return kind;
    }
}

}

void Orbek50FiscalPrinter::setMarkingImpl(std::unique_ptr<IMarkingImpl> engine)
{
    markingImpl = std::move(engine);
}

void Orbek50FiscalPrinter::reinitMarkingProc()
{
    IOrbek50Device *device = &services().device();
    if (!settings().ValidateMarksWithFnmOnly) {
        setMarkingImpl(std::make_unique<DeviceMarkingImpl>(device));
        return;
    }
    const Fields server = querySystem(')', 'C');
    if (server.size() < 6)
        throw Utils::Exception(LIBRVK_ERROR_OPERATION_DENIED_IN_CURRENT_FFD, std::wstring());
    const std::wstring address = Utils::Encodings::to_wchar(Orbek50Fields::string(server[4]), Utils::Encodings::CP866);
    long long port = 0;
    try {
        port = std::stoll(Orbek50Fields::string(server[5]));
    } catch (const std::exception &) {
        port = 0;
    }
    if (port < 0 || port > 65535)
        port = 0;
    const Utils::CmdBuf status = runFNCommand(0x30, Utils::CmdBuf(), -1);
    const std::wstring storage =
        status.size() >= 26
            ? Utils::Encodings::to_wchar(std::string(reinterpret_cast<const char *>(status.constData()) + 10, 16),
                                         Utils::Encodings::CP866)
            : std::wstring();
    // The exchange settings of the marking server; a register without them gets the defaults.
    Fields exchange;
    bool exchangeRead = false;
    try {
        exchange = querySystem(')', 'G');
        exchangeRead = true;
    } catch (const Utils::Exception &) {
        exchangeRead = false;
    }
    setMarkingImpl(std::make_unique<DriverMarkingImpl>(device, address, static_cast<int>(port), storage,
                                                       DriverMarkingImpl::exchangeSettingsOf(exchangeRead ? &exchange : nullptr)));
}

void Orbek50FiscalPrinter::chooseMarkingEngine()
{
    try {
        reinitMarkingProc();
    } catch (const Utils::Exception &e) {
        if (e.code() != LIBRVK_ERROR_OPERATION_DENIED_IN_CURRENT_FFD && e.code() != LIBRVK_ERROR_FN_NOT_FOUND)
            throw;
        if (settings().ValidateMarksWithFnmOnly)
            setMarkingImpl(std::make_unique<DriverMarkingImpl>(&services().device(), std::wstring(), 0, std::wstring(),
                                                               DriverMarkingImpl::ExchangeSettings()));
        Logger::instance()->error(FiscalPrinter::TAG,
                                  L"Не удалось инициализировать механизм проверки КМ в драйвере. Пропускаем инициализацию ...");
    }
}

void Orbek50FiscalPrinter::changeMarkingTable(const std::function<void(MarkingTable &)> &change)
{
    MarkingTable table = markingTable();
    change(table);
    setMarkingTable(table);
}

IMarkingImpl &Orbek50FiscalPrinter::marking()
{
    if (!markingImpl)
        throw Utils::Exception(LIBRVK_ERROR_NOT_SUPPORTED, std::wstring());
    return *markingImpl;
}

void Orbek50FiscalPrinter::parseMarkingCode(const Utils::Properties &input, Utils::Properties &output,
                                            const Utils::Properties &)
{
    const Utils::Property &code = requiredInput(input, LIBRVK_PARAM_MARKING_CODE);
    const Utils::CmdBuf bytes = code.type() == Utils::Property::String
                                    ? code.asArrayWithEncoding(Utils::Encodings::UTF8)
                                    : code.asArray();
    const Fields answer = queryFiscal('b', 'E', {Orbek50Fields::text("0"), bytes});
    output.push_back(new Utils::ArrayProperty(1162, answer.empty() ? Utils::CmdBuf() : answer[0]));
}

void Orbek50FiscalPrinter::beginMarkingCodeValidation(const Utils::Properties &input, Utils::Properties &output,
                                                      const Utils::Properties &)
{
    const Utils::Property &codeInput = requiredInput(input, LIBRVK_PARAM_MARKING_CODE);
    const int status = static_cast<int>(requiredInput(input, LIBRVK_PARAM_MARKING_CODE_STATUS).asInteger());
    const int mode = static_cast<int>(requiredInput(input, LIBRVK_PARAM_MARKING_PROCESSING_MODE).asInteger());
    const Utils::Property *typeInput = optionalInput(input, LIBRVK_PARAM_MARKING_CODE_TYPE);
    const Utils::Property *unitInput = optionalInput(input, LIBRVK_PARAM_MEASUREMENT_UNIT);
    const Utils::Property *quantityInput = optionalInput(input, LIBRVK_PARAM_QUANTITY);
    const Utils::Property *fractionInput = optionalInput(input, LIBRVK_PARAM_MARKING_FRACTIONAL_QUANTITY);
    const Utils::Property *waitInput = optionalInput(input, LIBRVK_PARAM_MARKING_WAIT_FOR_VALIDATION_RESULT);
    const Utils::Property *notSendInput = optionalInput(input, LIBRVK_PARAM_MARKING_NOT_SEND_TO_SERVER);
    const Utils::Property *timeoutInput = optionalInput(input, LIBRVK_PARAM_TIMEOUT);
    const Utils::Property *notFormInput = optionalInput(input, LIBRVK_PARAM_MARKING_NOT_FORM_REQUEST);
    bool wait = waitInput ? waitInput->asBool() : true;
    bool notSend = notSendInput && notSendInput->asBool();
    const int timeout = timeoutInput ? static_cast<int>(timeoutInput->asInteger()) : -1;
    const bool notForm = notFormInput && notFormInput->asBool();
    IMarkingImpl &engine = marking();

    MarkingCode record;
    record.code = Scripting::ReceiptItem::codeBytes(codeInput);
    Logger::instance()->info(MARKING_TAG, L"unwrapMarkingCode");
    unwrapMarkingCode(record);
    if (record.grouped)
        notSend = true;
    if (!validPlannedStatus(status))
        throw Utils::Exception(LIBRVK_ERROR_INVALID_MARKING_CODE_STATUS, std::wstring());
    if (isCertification()) {
        try {
            Utils::Properties setting;
            doReadSettingHigh(15000, setting);
            const Utils::Property *value = setting.get(LIBRVK_PARAM_SETTING_VALUE);
            if (value && value->asInteger() == 0) {
                Logger::instance()->info(MARKING_TAG,
                                         L"В данном режиме отправки ФН отправка КМ на сервер ИСМ не происходит!");
                wait = false;
                notSend = true;
            }
            setting.reset();
        } catch (const Utils::Exception &) {
            // The mode stays as given.
        }
    }
    int type = typeInput ? static_cast<int>(typeInput->asInteger()) : 256;
    if (record.code.size() == 1 && record.code.constData()[0] == 0)
        type = 0;

    std::vector<Utils::TLV> attributes;
    attributes.emplace_back(2003, Utils::CmdBuf(std::vector<unsigned char>{static_cast<unsigned char>(status)}));
    if (quantityInput)
        record.quantity = quantityInput->asNumber();
    if (quantityInput || record.grouped)
        attributes.emplace_back(1023, Utils::Property::numberToArray(record.quantity, true));
    if (unitInput) {
        if (unitInput->asInteger() > 255)
            throw Utils::Exception(LIBRVK_ERROR_INVALID_MEASUREMENT_UNIT, std::wstring());
        record.measurementUnit = static_cast<int>(unitInput->asInteger());
        attributes.emplace_back(2108, Utils::CmdBuf(std::vector<unsigned char>{static_cast<unsigned char>(record.measurementUnit)}));
    }
    attributes.emplace_back(2102, Utils::CmdBuf(std::vector<unsigned char>{static_cast<unsigned char>(mode)}));
    if (fractionInput) {
        record.fractionalQuantity = fractionInput->asString();
        attributes.emplace_back(1291, fractionalQuantity(record.fractionalQuantity));
    }

    MarkingKind kind;
    const std::string text(reinterpret_cast<const char *>(record.code.constData()), record.code.size());
    if (type == 0 || type == 1) {
        kind.typeByte = static_cast<unsigned>(type);
    } else if (type >= 2 && type <= 5) {
        kind = gs1Offsets(Utils::GS1Parser::parseTags(text));
    } else if (type == 256) {
        kind = detectKind(record.code);
    } else {
        throw Utils::Exception(LIBRVK_ERROR_INVALID_MARKING_CODE_TYPE, std::wstring());
    }
    if (notForm) {
        wait = false;
        notSend = true;
    }
    std::uint32_t result = 0, offlineError = 0;
    engine.beginValidation(kind.typeByte, record.code, wait, notSend, kind.offset91, kind.offset92, attributes, result,
                           offlineError, timeout, notForm);
    record.codeType = type;
    record.plannedStatus = status;
    record.processingMode = mode;
    changeMarkingTable([&](MarkingTable &table) { table.append(record); });
    if (timeout <= 0) {
        output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_MARKING_CODE_VALIDATION_RESULT, result));
        output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_MARKING_CODE_OFFLINE_VALIDATION_ERROR, offlineError));
        return;
    }
    try {
        convertAndThrowError_50(static_cast<int>(offlineError));
    } catch (const Utils::Exception &error) {
        if (error.code() == LIBRVK_ERROR_MARK_CHECK_TIMEOUT_EXPIRED)
            throw;
    }
}

void Orbek50FiscalPrinter::cancelMarkingCodeValidation(const Utils::Properties &, Utils::Properties &,
                                                       const Utils::Properties &)
{
    marking().cancelValidation();
    changeMarkingTable([](MarkingTable &table) { table.resetCurrentMarkingCode(); });
}

void Orbek50FiscalPrinter::requireCurrentMarkingCode()
{
    if (!markingTable().isBeginMarkingCode())
        throw Utils::Exception(LIBRVK_ERROR_NO_MARKING_CODE_IN_TABLE, std::wstring());
}

void Orbek50FiscalPrinter::getMarkingCodeValidationStatus(const Utils::Properties &, Utils::Properties &output,
                                                          const Utils::Properties &)
{
    IMarkingImpl &engine = marking();
    requireCurrentMarkingCode();
    bool ready = false, requestSent = false;
    std::uint32_t deviceError = 0, result = 0;
    std::vector<Utils::TLV> attributes;
    engine.getValidationStatus(ready, requestSent, deviceError, result, attributes);
    output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_MARKING_CODE_VALIDATION_READY, ready));
    if (!ready)
        return;
    output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_IS_REQUEST_SENT, requestSent));
    int code = 0;
    std::wstring description;
    try {
        convertAndThrowError_50(static_cast<int>(deviceError));
    } catch (const Utils::Exception &error) {
        code = error.code();
        description = error.description().empty() ? FiscalPrinterError::tableText(code) : error.description();
    }
    output.push_back(new Utils::StringProperty(LIBRVK_PARAM_MARKING_CODE_ONLINE_VALIDATION_ERROR_DESCRIPTION, description));
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_MARKING_CODE_ONLINE_VALIDATION_ERROR, static_cast<unsigned>(code)));
    if (deviceError != 0)
        return;
    output.push_back(new Utils::IntegerProperty(2106, result));
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT, result));
    MarkingTable table = markingTable();
    MarkingCode &current = table.currentMarkingCode();
    current.validationResult = static_cast<int>(result);
    std::wstring list;
    for (const Utils::TLV &attribute : attributes) {
        const Utils::CmdBuf value = attribute.value();
        output.push_back(new Utils::ArrayProperty(attribute.tag(), value));
        const int first = value.empty() ? -1 : value.constData()[0];
        switch (attribute.tag()) {
        case 2005: current.answerTag2005 = first; break;
        case 2100: current.codeType = first; break;
        case 2101:
            current.productId = Utils::Encodings::to_wchar(
                std::string(reinterpret_cast<const char *>(value.constData()), value.size()), Utils::Encodings::UTF8);
            break;
        case 2102: current.processingMode = first; break;
        case 2105: current.answerTag2105 = first; break;
        case 2109: current.answerTag2109 = first; break;
        default: break;
        }
        list += (list.empty() ? L"" : L";") + std::to_wstring(attribute.tag());
    }
    setMarkingTable(table);
    output.push_back(new Utils::StringProperty(LIBRVK_PARAM_TLV_LIST, list));
}

void Orbek50FiscalPrinter::acceptMarkingCode(const Utils::Properties &, Utils::Properties &output,
                                             const Utils::Properties &)
{
    IMarkingImpl &engine = marking();
    requireCurrentMarkingCode();
    std::uint32_t result = 0;
    engine.accept(result);
    output.push_back(new Utils::IntegerProperty(2106, result));
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT, result));
    changeMarkingTable([result](MarkingTable &table) {
        table.accept(static_cast<int>(result));
        table.logTable();
    });
}

void Orbek50FiscalPrinter::declineMarkingCode(const Utils::Properties &, Utils::Properties &, const Utils::Properties &)
{
    IMarkingImpl &engine = marking();
    requireCurrentMarkingCode();
    engine.decline();
    changeMarkingTable([](MarkingTable &table) { table.resetCurrentMarkingCode(); });
}

void Orbek50FiscalPrinter::checkMarkingCodeValidationsReady(const Utils::Properties &, Utils::Properties &output,
                                                            const Utils::Properties &)
{
    output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_MARKING_CODE_VALIDATION_READY, marking().checkValidationsReady()));
}

void Orbek50FiscalPrinter::clearMarkingCodeValidationResult(const Utils::Properties &, Utils::Properties &,
                                                            const Utils::Properties &)
{
    IMarkingImpl &engine = marking();
    try {
        engine.clearValidationResult();
        changeMarkingTable([](MarkingTable &table) { table.clear(); });
    } catch (const Utils::Exception &error) {
        if (error.code() == LIBRVK_ERROR_FN_INVALID_STATE && !doGetStatusBytes().shiftOpened())
            throw Utils::Exception(LIBRVK_ERROR_DENIED_IN_CLOSED_SHIFT, std::wstring());
        throw;
    }
}

void Orbek50FiscalPrinter::pingMarkingServer(const Utils::Properties &, Utils::Properties &, const Utils::Properties &)
{
    marking().pingMarkingServer();
}

void Orbek50FiscalPrinter::getMarkingServerStatus(const Utils::Properties &, Utils::Properties &output,
                                                  const Utils::Properties &)
{
    bool ready = false;
    std::uint32_t error = 0, responseTime = 0;
    marking().getMarkingServerStatus(ready, error, responseTime);
    output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_CHECK_MARKING_SERVER_READY, ready));
    if (!ready)
        return;
    output.push_back(new Utils::StringProperty(LIBRVK_PARAM_MARKING_SERVER_ERROR_DESCRIPTION,
                                               error ? FiscalPrinterError::tableText(static_cast<int>(error)) : L""));
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_MARKING_SERVER_ERROR_CODE, error));
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_MARKING_SERVER_RESPONSE_TIME, responseTime));
}

}
