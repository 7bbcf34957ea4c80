// The fiscal storage query of the protocol 5.0 device: the dispatcher by data type and the
// types that report the storage's own state and identity (state, versions, validity, errors,
// free memory); the other types are in orbek50_fiscal_printer_fn_*.cpp.
#include "protocol50/orbek50_fiscal_printer.h"

#include <ctime>

#include "librvk10_constants.h"
#include "protocol50/orbek50_fields.h"
#include "protocol50/orbek50_fn_answer.h"
#include "protocol50/orbek50_fn_output.h"
#include "services/orbek50_device_services.h"
#include "transports/orbek50_errors.h"
#include "utils/array_property.h"
#include "utils/time_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace FnState {
namespace {

using Fields = Orbek50FiscalPrinter::Fields;

std::uint32_t ffdOf(const Fields &fields, std::size_t index)
{
    return static_cast<std::uint32_t>(Orbek50FiscalPrinter::ecrFfdVersionToDriver(Orbek50FnAnswer::utf8(fields, index)));
}

std::int64_t textDateTime(const Fields &fields, std::size_t index, bool ignoreSeconds)
{
    return Orbek50FiscalPrinter::convertDateTimeToUnix(Orbek50Fields::string(Orbek50FnAnswer::field(fields, index)),
                                                       ignoreSeconds);
}

void fnInfo(Orbek50FiscalPrinter &device, Orbek50FnOutput &out)
{
    const Orbek50FnAnswer state(device.runFNCommand(0x30, Utils::CmdBuf(), -1));
    const std::uint8_t flags = state.byte(4);
    out.integer(LIBRVK_PARAM_FN_FLAGS, flags);
    out.integer(LIBRVK_PARAM_FN_STATE, state.byte(0));
    out.flag(LIBRVK_PARAM_FN_NEED_REPLACEMENT, flags & 0x01);
    out.flag(LIBRVK_PARAM_FN_RESOURCE_EXHAUSTED, flags & 0x02);
    out.flag(LIBRVK_PARAM_FN_MEMORY_OVERFLOW, flags & 0x04);
    out.flag(LIBRVK_PARAM_FN_OFD_TIMEOUT, flags & 0x08);
    out.flag(LIBRVK_PARAM_FN_CRITICAL_ERROR, flags & 0x80);
    out.text(LIBRVK_PARAM_SERIAL_NUMBER, state.text(10, 16));

    // The storage's version and execution stay until the storage is replaced.
    const Orbek50FnAnswer version(device.keptAnswer("33", [&] {
        return Fields{device.runFNCommand(0x33, Utils::CmdBuf(), -1)};
    }).front());
    out.text(LIBRVK_PARAM_FN_VERSION, version.text(0, 16));
    out.integer(LIBRVK_PARAM_FN_TYPE, version.byte(16) != 0 ? LIBRVK_FNT_RELEASE : LIBRVK_FNT_DEBUG);

    std::wstring execution;
    try {
        const Fields answer =
            device.keptAnswer("23;5", [&] { return device.queryFiscal('2', '3', {Orbek50Fields::text("5")}); });
        execution = Orbek50FnAnswer::field(answer, 0).asString(Utils::Encodings::CP866);
    } catch (const Utils::Exception &) {
    }
    out.text(LIBRVK_PARAM_FN_EXECUTION, execution);

    // Whether the storage names a keys server, and its address (the register's settings), stay
    // until a settings change or a keys update.
    try {
        const Fields answer =
            device.keptAnswer("23;6", [&] { return device.queryFiscal('2', '3', {Orbek50Fields::text("6")}); });
        const Utils::CmdBuf &keys = Orbek50FnAnswer::field(answer, 0);
        if (!keys.empty() && keys.constData()[0] != '0') {
            const Utils::CmdBuf uri = device.keptAnswer("D7;01", [&] {
                return Fields{device.runFNCommand(0xD7, Utils::CmdBuf(std::vector<unsigned char>{0x01}), -1)};
            }).front();
            // The storage ends the address with a zero byte.
            const Orbek50FnAnswer address(uri);
            std::size_t length = 0;
            while (length < address.size() && address.byte(length) != 0)
                ++length;
            out.flag(LIBRVK_PARAM_FN_CONTAINS_KEYS_UPDATER_SERVER_URI, true);
            out.text(LIBRVK_PARAM_FN_KEYS_UPDATER_SERVER_URI, address.text(0, length));
            return;
        }
    } catch (const Utils::Exception &) {
    }
    out.flag(LIBRVK_PARAM_FN_CONTAINS_KEYS_UPDATER_SERVER_URI, false);
}

void ffdVersions(Orbek50FiscalPrinter &device, Orbek50FnOutput &out)
{
    const Fields answer = device.storageFormatVersions();
    const std::uint32_t highest = ffdOf(answer, 0);
    const std::uint32_t storage = ffdOf(answer, 1);
    const std::uint32_t current = ffdOf(answer, 2);
    out.integer(LIBRVK_PARAM_DEVICE_FFD_VERSION, current);
    out.integer(LIBRVK_PARAM_FN_FFD_VERSION, storage);
    out.integer(LIBRVK_PARAM_FFD_VERSION, current);
    // The day the first format version took effect: 21 March 2017.
    out.dateTime(LIBRVK_PARAM_DATE_TIME, 1490054400);
    out.integer(LIBRVK_PARAM_DEVICE_MIN_FFD_VERSION, LIBRVK_FFD_1_0_5);
    out.integer(LIBRVK_PARAM_DEVICE_MAX_FFD_VERSION, highest);
    if (answer.size() > 3)
        out.integer(LIBRVK_PARAM_VERSION, static_cast<std::uint32_t>(Orbek50FnAnswer::textSigned(answer, 3)));
    out.integer(LIBRVK_PARAM_FN_MAX_FFD_VERSION, device.storageHighestFormat(storage));
}

void validity(Orbek50FiscalPrinter &device, Orbek50FnOutput &out)
{
    const Fields answer = device.queryFiscal('3', '3');
    out.integer(LIBRVK_PARAM_REGISTRATIONS_REMAIN, Orbek50FnAnswer::textNumber(answer, 0));
    out.dateTime(LIBRVK_PARAM_DATE_TIME, textDateTime(answer, 1, true));
    try {
        const Fields registrations = device.queryFiscal('3', '2');
        out.integer(LIBRVK_PARAM_REGISTRATIONS_COUNT, Orbek50FnAnswer::textNumber(registrations, 0));
    } catch (const Utils::Exception &error) {
        out.integer(LIBRVK_PARAM_REGISTRATIONS_COUNT, 0);
        if (error.code() != LIBRVK_ERROR_FN_INVALID_STATE)
            throw;
    }
}

void validityDays(Orbek50FiscalPrinter &device, std::int64_t date, Orbek50FnOutput &out)
{
    bool ok = false;
    const std::tm day = Utils::TimeUtils::timeToTm(date, &ok);
    if (!ok)
        throw Utils::Exception(LIBRVK_ERROR_INVALID_DATE_TIME, std::wstring());
    const std::vector<unsigned char> argument = {static_cast<unsigned char>((day.tm_year - 100) & 0xFF),
                                                 static_cast<unsigned char>(day.tm_mon + 1),
                                                 static_cast<unsigned char>(day.tm_mday), 0, 0};
    const Orbek50FnAnswer answer(device.runFNCommand(0x3B, Utils::CmdBuf(argument), -1));
    out.integer(LIBRVK_PARAM_FN_DAYS_REMAIN, static_cast<std::uint32_t>(answer.integer(0, 2)));
}

void freeMemory(Orbek50FiscalPrinter &device, Orbek50FnOutput &out)
{
    const Orbek50FnAnswer answer(device.runFNCommand(0x3D, Utils::CmdBuf(), -1));
    const auto documents = static_cast<std::uint32_t>(answer.integer(0, 2));
    const auto memory = static_cast<std::uint32_t>(answer.integer(4, 2));
    out.integer(LIBRVK_PARAM_DOCUMENTS_COUNT, documents);
    out.integer(LIBRVK_PARAM_FREE_MEMORY, memory);
}

// The last exchange errors with the data operator (30h 35h) or the marking service (30h 37h): the
// service's own error under serviceId, its text under serviceTextId; the document number of the
// data operator's errors reads signed, a negative one as 0.
void exchangeErrors(const Fields &answer, int serviceId, int serviceTextId, bool signedDocument, Orbek50FnOutput &out)
{
    const std::uint32_t network = Orbek50FnAnswer::textNumber(answer, 1);
    const std::uint32_t service = Orbek50FnAnswer::textNumber(answer, 2);
    const std::uint32_t storage = Orbek50FnAnswer::textNumber(answer, 3);
    out.dateTime(LIBRVK_PARAM_DATE_TIME, textDateTime(answer, 0, false));
    out.integer(LIBRVK_PARAM_NETWORK_ERROR, network);
    out.text(LIBRVK_PARAM_NETWORK_ERROR_TEXT, networkErrorText_50(static_cast<int>(network)));
    out.integer(serviceId, service);
    out.text(serviceTextId, ofdErrorText_50(static_cast<int>(service)));
    out.integer(LIBRVK_PARAM_FN_ERROR, storage);
    out.text(LIBRVK_PARAM_FN_ERROR_TEXT, fnErrorText_50(static_cast<int>(storage)));
    if (answer.size() >= 5) {
        const std::int32_t document = Orbek50FnAnswer::textSigned(answer, 4);
        out.integer(LIBRVK_PARAM_DOCUMENT_NUMBER, !signedDocument ? Orbek50FnAnswer::textNumber(answer, 4)
                                                  : document < 0 ? 0u
                                                                 : static_cast<std::uint32_t>(document));
    }
    if (answer.size() >= 6)
        out.integer(LIBRVK_PARAM_COMMAND_CODE, Orbek50FnAnswer::textNumber(answer, 5));
    if (answer.size() >= 8)
        out.flag(LIBRVK_PARAM_DATA_FOR_SEND_IS_EMPTY, Orbek50FnAnswer::textNumber(answer, 7) & 1u);
}

}
}

void Orbek50FiscalPrinter::queryFNData(const Utils::Properties &input, Utils::Properties &output,
                                       const Utils::Properties &user)
{
    using namespace FnState;
    // A register in non-fiscal mode answers from its placeholder registration first; a query
    // without such an answer goes on to the fiscal storage.
    // Whether the register works in non-fiscal mode is known from the last status read, which
    // the receipts and documents make anyway; it is read here only when none was made since
    // the registration data were forgotten.
    if (m_nonFiscalMode < 0)
        doGetStatusBytes();
    if (m_nonFiscalMode == 1 && services().queryFNData(input, output, user))
        return;
    const std::uint32_t type = requiredInput(input, LIBRVK_PARAM_FN_DATA_TYPE).asInteger();
    Orbek50FnOutput out(output);
    switch (type) {
    case LIBRVK_FNDT_FN_INFO:
        fnInfo(*this, out);
        return;
    case LIBRVK_FNDT_FFD_VERSIONS:
        ffdVersions(*this, out);
        return;
    case LIBRVK_FNDT_VALIDITY:
        validity(*this, out);
        return;
    case LIBRVK_FNDT_VALIDITY_DAYS:
        validityDays(*this, requiredInput(input, LIBRVK_PARAM_DATE_TIME).asTime_t(), out);
        return;
    case LIBRVK_FNDT_FREE_MEMORY:
        freeMemory(*this, out);
        return;
    case LIBRVK_FNDT_ERRORS:
        exchangeErrors(queryFiscal('0', '5'), LIBRVK_PARAM_OFD_ERROR, LIBRVK_PARAM_OFD_ERROR_TEXT, true, out);
        return;
    case LIBRVK_FNDT_ISM_ERRORS:
        exchangeErrors(queryFiscal('0', '7'), LIBRVK_PARAM_ISM_ERROR, LIBRVK_PARAM_ISM_ERROR_TEXT, false, out);
        return;
    case LIBRVK_FNDT_ERROR_DETAIL:
        out.add(new Utils::ArrayProperty(LIBRVK_PARAM_FN_ERROR_DATA, runFNCommand(0x35, Utils::CmdBuf(), -1)));
        return;
    default:
        if (queryFNRegistration(static_cast<int>(type), input, out) ||
            queryFNDocuments(static_cast<int>(type), input, out) || queryFNExchange(static_cast<int>(type), out))
            return;
        throw Utils::Exception(LIBRVK_ERROR_NOT_SUPPORTED, std::wstring());
    }
}

}
