#include "protocol50/orbek50_refusal_reason.h"

#include <iterator>

#include "librvk10_constants.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

// The error of each fault bit, from bit 0 up; bits 14 and 15 have none of their own.
constexpr int FAULT_ERRORS[] = {
    LIBRVK_ERROR_HARD_FAULT,        LIBRVK_ERROR_RTC_FAULT,          LIBRVK_ERROR_SETTINGS_FAULT,
    LIBRVK_ERROR_COUNTERS_FAULT,    LIBRVK_ERROR_USER_MEMORY_FAULT,  LIBRVK_ERROR_SERVICE_COUNTERS_FAULT,
    LIBRVK_ERROR_ATTRIBUTES_FAULT,  LIBRVK_ERROR_FN_EXCHANGE,        LIBRVK_ERROR_FN_INVALID_STATE,
    LIBRVK_ERROR_MECHANICAL_FAULT,  LIBRVK_ERROR_MEMORY_FAULT,       LIBRVK_ERROR_TEMPLATES_CORRUPTED,
    LIBRVK_ERROR_WAIT_FOR_REBOOT,   LIBRVK_ERROR_UNIVERSAL_COUNTERS_FAULT, LIBRVK_ERROR_UNKNOWN,
    LIBRVK_ERROR_UNKNOWN,           LIBRVK_ERROR_COMMODITIES_TABLE_FAULT,
};

bool isCommand(const std::vector<unsigned char> &command, char group, char code)
{
    return command.size() >= 2 && command[0] == static_cast<unsigned char>(group) &&
           command[1] == static_cast<unsigned char>(code);
}

}

int Orbek50RefusalReason::faultError(unsigned fatalFlags)
{
    for (unsigned bit = 0; bit < 32; ++bit) {
        if (!(fatalFlags & (1u << bit)))
            continue;
        return bit < std::size(FAULT_ERRORS) ? FAULT_ERRORS[bit] : LIBRVK_ERROR_UNKNOWN;
    }
    return LIBRVK_OK;
}

int Orbek50RefusalReason::interruptedDocumentError(unsigned documentType)
{
    switch (documentType & 0xFF) {
    case 1: case 2: case 3: case 4: case 12: case 13: case 14: case 15: return LIBRVK_ERROR_CLOSE_RECEIPT_INTERRUPTED;
    case 5: return LIBRVK_ERROR_OPEN_SHIFT_REPORT_INTERRUPTED;
    case 6: return LIBRVK_ERROR_BLOCKED_BY_REPORT_INTERRUPTION;
    case 7: case 16: return LIBRVK_ERROR_REGISTRATION_REPORT_INTERRUPTED;
    case 8: return LIBRVK_ERROR_CLOSE_FN_REPORT_INTERRUPTED;
    case 11: return LIBRVK_ERROR_OFD_EXCHANGE_REPORT_INTERRUPTED;
    default: return LIBRVK_ERROR_REPORT_INTERRUPTED;
    }
}

int Orbek50RefusalReason::errorCode(unsigned fatalFlags, unsigned documentType, const std::vector<unsigned char> &command)
{
    if (const int fault = faultError(fatalFlags))
        return fault;
    const bool documentOpen = (documentType & 0xFF) != 0;
    if ((isCommand(command, 'b', '1') || isCommand(command, 'b', '2')) && documentOpen)
        return LIBRVK_ERROR_DENIED_IN_OPENED_RECEIPT;
    if ((isCommand(command, 'b', '2') || isCommand(command, 'a', '1')) && !documentOpen)
        return LIBRVK_ERROR_DENIED_IN_CLOSED_RECEIPT;
    if (isCommand(command, 'a', '1') && (documentType & 0x100))
        return interruptedDocumentError(documentType);
    if (!documentOpen)
        for (char code : {'A', 'B', 'C', 'D', 'Q', 'R', 'S'})
            if (isCommand(command, 'b', code))
                return LIBRVK_ERROR_DENIED_IN_CLOSED_RECEIPT;
    return LIBRVK_ERROR_INVALID_MODE;
}

}
