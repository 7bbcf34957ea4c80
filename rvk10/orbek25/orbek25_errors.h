#pragma once

#include <cstddef>
#include <string>

namespace Rvk10::FiscalPrinter::Orbek {

// The tables, generated from rvk10/data/orbek25_errors.tsv.
struct Orbek25ErrorTables {
    struct Pair {
        int deviceCode;
        int driverCode;
    };
    struct Text {
        int code;
        const wchar_t *text;
    };
    static const Pair errors[];
    static const std::size_t errorCount;
    static const Text networkErrors[];
    static const std::size_t networkErrorsCount;
    static const Text fnErrors[];
    static const std::size_t fnErrorsCount;
    static const Text ofdErrors[];
    static const std::size_t ofdErrorsCount;
};

// Returns for 0; throws every other protocol 2.x register error code as the driver's
// Utils::Exception with the register code as its extended code (NeedReadExtraInfoException
// for EEh, which asks for the register's extended error information).
void convertAndThrowError(int code);

// "Ошибок нет" for 0, the table's text, or "Неизвестная ошибка".
std::wstring networkErrorText(int code);
std::wstring fnErrorText(int code);
std::wstring ofdErrorText(int code);

}
