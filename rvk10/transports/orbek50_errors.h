#pragma once

#include <cstddef>
#include <string>

namespace Rvk10::FiscalPrinter::Orbek {

// One row of the conversion of a protocol 5.0 device code into a driver error; the text is
// the row's own description (empty for most rows, so that the error table's text applies).
struct ErrorMapping {
    int deviceCode;
    int driverCode;
    const wchar_t *text;
};

struct ErrorText {
    int code;
    const wchar_t *text;
};

// The tables, generated from rvk10/data/orbek50_errors.tsv.
struct Orbek50ErrorTables {
    static const ErrorMapping errors[];
    static const std::size_t errorCount;
    static const ErrorText networkErrors[];
    static const std::size_t networkErrorsCount;
    static const ErrorText fnErrors[];
    static const std::size_t fnErrorsCount;
    static const ErrorText ofdErrors[];
    static const std::size_t ofdErrorsCount;
    static const ErrorText transportErrors[];
    static const std::size_t transportErrorsCount;
};

// Returns for 0000h and 3030h (success); throws every other device code as the driver's
// Utils::Exception (or NeedReadExtraInfoException for 6131h and 613Bh).
void convertAndThrowError_50(int code);
// 6131h and 613Bh: the device only says "not allowed now", and its status tells why.
bool isRefusalExplainedByStatus_50(int code);
// The error line convertAndThrowError_50 writes for a device code before it throws.
void logDeviceError_50(int code);

// "Ошибок нет" for 0, the table's text, or "Неизвестная ошибка".
std::wstring networkErrorText_50(int code);
std::wstring fnErrorText_50(int code);
std::wstring ofdErrorText_50(int code);
std::wstring transportErrorText_50(int code);

}
