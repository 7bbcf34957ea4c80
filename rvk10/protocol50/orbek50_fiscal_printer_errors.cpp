// Device error processing: a refused command becomes a driver error, explained from the status
// when the device only says "not allowed now", or is sent again after the clock or the
// operator has been restored.
#include "protocol50/orbek50_fiscal_printer.h"
#include "protocol50/orbek50_json_settings.h"
#include "protocol50/orbek50_refusal_reason.h"

#include "fiscal_printer/transport_exceptions.h"
#include "librvk10_constants.h"
#include "transports/orbek50_app_transport.h"
#include "transports/orbek50_errors.h"
#include "utils/encodings.h"

#include <optional>

namespace Rvk10::FiscalPrinter::Orbek {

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

    // A refusal that the status explains is read here without raising it first: a receipt
    // task cancels a receipt left open, which the register refuses when none is.
    if (isRefusalExplainedByStatus_50(code)) {
        logDeviceError_50(code);
        if (flags & QUERY_SILENT)
            return {};
        std::optional<Utils::Exception> refusal;
        try {
            const Status status = doGetStatusBytes();
            refusal.emplace(Orbek50RefusalReason::errorCode(status.fatalFlags, status.documentType,
                                                            {command.begin(), command.end()}),
                            std::wstring());
        } catch (const Utils::Exception &error) {
            return recoverClock(error);
        }
        return recoverClock(*refusal);
    }
    try {
        convertAndThrowError_50(code);
        return {};
    } catch (const NeedReadExtraInfoException &) {
        if (flags & QUERY_SILENT)
            return {};
        try {
            const Status status = doGetStatusBytes();
            throw Utils::Exception(Orbek50RefusalReason::errorCode(status.fatalFlags, status.documentType,
                                                                   {command.begin(), command.end()}),
                                   std::wstring());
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
            const std::wstring name = jsonSettingText(SETTING_DEFAULT_OPERATOR);
            const std::wstring vatin = jsonSettingText(SETTING_DEFAULT_OPERATOR_VATIN);
            doOperatorLogin(name, vatin, false);
            return query(channel, command, timeout, flags);
        }
        return recoverClock(error);
    }
}

}
