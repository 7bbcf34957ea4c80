// Device error processing: a refused command becomes a driver error, explained from the status
// when the device only says "not allowed now", or is sent again after the clock or the
// operator has been restored.
#include "protocol50/orbek50_fiscal_printer.h"

#include "fiscal_printer/transport_exceptions.h"
#include "librvk10_constants.h"
#include "transports/orbek50_app_transport.h"
#include "transports/orbek50_errors.h"
#include "utils/encodings.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

// The error of the first fatal bit set, in the order of the bits.
int fatalBitError(unsigned fatalFlags)
{
    static const int errors[] = {
        LIBRVK_ERROR_HARD_FAULT,               // bit 0: an internal fault the device does not name
        LIBRVK_ERROR_RTC_FAULT,                // 1
        LIBRVK_ERROR_SETTINGS_FAULT,           // 2
        LIBRVK_ERROR_COUNTERS_FAULT,           // 3
        LIBRVK_ERROR_USER_MEMORY_FAULT,        // 4
        LIBRVK_ERROR_SERVICE_COUNTERS_FAULT,   // 5
        LIBRVK_ERROR_ATTRIBUTES_FAULT,         // 6
        LIBRVK_ERROR_FN_EXCHANGE,              // 7
        LIBRVK_ERROR_FN_INVALID_STATE,         // 8
        LIBRVK_ERROR_MECHANICAL_FAULT,         // 9
        LIBRVK_ERROR_MEMORY_FAULT,             // 10
        LIBRVK_ERROR_TEMPLATES_CORRUPTED,      // 11
        LIBRVK_ERROR_WAIT_FOR_REBOOT,          // 12
        LIBRVK_ERROR_UNIVERSAL_COUNTERS_FAULT, // 13
        LIBRVK_ERROR_UNKNOWN,                  // 14
        LIBRVK_ERROR_UNKNOWN,                  // 15
        LIBRVK_ERROR_COMMODITIES_TABLE_FAULT,  // 16
    };
    for (unsigned bit = 0; bit < 32; ++bit) {
        if (fatalFlags & (1u << bit))
            return bit < sizeof(errors) / sizeof(errors[0]) ? errors[bit] : LIBRVK_ERROR_UNKNOWN;
    }
    return 0;
}

int interruptedDocumentError(unsigned documentCode)
{
    if ((documentCode >= 1 && documentCode <= 4) || (documentCode >= 12 && documentCode <= 15))
        return LIBRVK_ERROR_CLOSE_RECEIPT_INTERRUPTED;
    switch (documentCode) {
    case 5:
        return LIBRVK_ERROR_OPEN_SHIFT_REPORT_INTERRUPTED;
    case 6:
        return LIBRVK_ERROR_BLOCKED_BY_REPORT_INTERRUPTION;
    case 7:
    case 16:
        return LIBRVK_ERROR_REGISTRATION_REPORT_INTERRUPTED;
    case 8:
        return LIBRVK_ERROR_CLOSE_FN_REPORT_INTERRUPTED;
    case 11:
        return LIBRVK_ERROR_OFD_EXCHANGE_REPORT_INTERRUPTED;
    default:
        return LIBRVK_ERROR_REPORT_INTERRUPTED;
    }
}

// Why a command was refused in the device's current state, from the command and the status.
int modeError(const Utils::CmdBuf &command, const Orbek50FiscalPrinter::Status &status)
{
    const char group = command.size() > 0 ? static_cast<char>(command[0]) : 0;
    const char code = command.size() > 1 ? static_cast<char>(command[1]) : 0;
    const bool opened = status.documentOpened();
    if (group == 'b' && code == '1' && opened)
        return LIBRVK_ERROR_DENIED_IN_OPENED_RECEIPT;
    if (group == 'b' && code == '2')
        return opened ? LIBRVK_ERROR_DENIED_IN_OPENED_RECEIPT : LIBRVK_ERROR_DENIED_IN_CLOSED_RECEIPT;
    if (group == 'a' && code == '1' && !opened)
        return LIBRVK_ERROR_DENIED_IN_CLOSED_RECEIPT;
    if (group == 'a' && code == '1' && (status.documentType & 0x100))
        return interruptedDocumentError(status.documentCode());
    if (group == 'b' && !opened && std::string("ABCDQRS").find(code) != std::string::npos && code != 0)
        return LIBRVK_ERROR_DENIED_IN_CLOSED_RECEIPT;
    return LIBRVK_ERROR_INVALID_MODE;
}

}

Utils::CmdBuf Orbek50FiscalPrinter::processError(int code, Orbek50AppTransport *channel, const Utils::CmdBuf &command,
                                                 int timeout, int flags)
{
    // Clock recovery: a clock fault is mended once and the command sent again.
    auto recoverClock = [&](const Utils::Exception &error) -> Utils::CmdBuf {
        if (error.code() != LIBRVK_ERROR_RTC_FAULT)
            throw error;
        if (command.size() > 2 && command[0] == 'A' && command[1] == '2')
            throw error;
        if (flags & QUERY_NO_CLOCK_RECOVERY)
            throw error;
        if (!syncTime())
            throw error;
        return query(channel, command, timeout, flags);
    };

    try {
        convertAndThrowError_50(code);
        return {};
    } catch (const NeedReadExtraInfoException &) {
        if (flags & QUERY_SILENT)
            return {};
        try {
            const Status status = doGetStatusBytes();
            const int fatal = fatalBitError(status.fatalFlags);
            throw Utils::Exception(fatal ? fatal : modeError(command, status), std::wstring());
        } catch (const Utils::Exception &error) {
            return recoverClock(error);
        }
    } catch (const Utils::Exception &error) {
        if (flags & QUERY_SILENT)
            return {};
        if (error.code() == LIBRVK_ERROR_NO_ACTIVE_OPERATOR && !(flags & QUERY_NO_THROW)) {
            // The errors of these steps leave as they are.
            const Status status = doGetStatusBytes();
            if (status.fatalFlags & 0x02)
                syncTime();
            sendDriverVersion();
            const std::wstring name = jsonSettingText(182);
            const std::wstring vatin = jsonSettingText(183);
            doOperatorLogin(name, vatin, false);
            return query(channel, command, timeout, flags);
        }
        return recoverClock(error);
    }
}

}
