#include "transports/orbek50_errors.h"

#include <map>

#include "fiscal_printer/fiscal_printer.h"
#include "fiscal_printer/transport_exceptions.h"
#include "librvk10_constants.h"
#include "utils/exception.h"
#include "utils/logger.h"
#include "utils/string_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

using TextMap = std::map<int, const wchar_t *>;

TextMap mapOf(const ErrorText *rows, std::size_t count)
{
    TextMap map;
    for (std::size_t i = 0; i < count; ++i)
        map.emplace(rows[i].code, rows[i].text);
    return map;
}

std::wstring textOf(const TextMap &map, int code)
{
    if (code == 0)
        return L"Ошибок нет";
    const auto found = map.find(code);
    return found == map.end() ? std::wstring(L"Неизвестная ошибка") : std::wstring(found->second);
}

const std::map<int, const ErrorMapping *> &conversion()
{
    static const std::map<int, const ErrorMapping *> map = [] {
        std::map<int, const ErrorMapping *> rows;
        for (std::size_t i = 0; i < Orbek50ErrorTables::errorCount; ++i)
            rows.emplace(Orbek50ErrorTables::errors[i].deviceCode, &Orbek50ErrorTables::errors[i]);
        return rows;
    }();
    return map;
}

}

bool isRefusalExplainedByStatus_50(int code)
{
    return code == 0x6131 || code == 0x613B;
}

void logDeviceError_50(int code)
{
    Logger::instance()->error(FiscalPrinter::TAG, L"Код ошибки ККТ - %04Xh", code);
}

void convertAndThrowError_50(int code)
{
    const auto &map = conversion();
    if (code == 0 || code == 0x3030)
        return;
    logDeviceError_50(code);
    if (isRefusalExplainedByStatus_50(code))
        throw NeedReadExtraInfoException();
    if ((code >> 7) == 102)
        throw Utils::Exception(LIBRVK_ERROR_SCRIPT, code,
                               Utils::StringUtils::format(L"%ls (%d)", L"Ошибка скриптового движка ККТ", code & 0x7F));
    const int low = code & 0xFF;
    switch (code & 0xFF00) {
    case 0x4800:
        throw Utils::Exception(code - 0x4418, code, Utils::StringUtils::format(L"%ls (%04Xh)", L"Ошибка скрипта ККТ", code));
    case 0x7000:
    case 0x7100:
    case 0x7400: {
        const int attribute = low + ((code & 0xFF00) == 0x7000 ? 1000 : (code & 0xFF00) == 0x7100 ? 1256 : 2000);
        throw Utils::Exception(LIBRVK_ERROR_FISCAL_PROPERTY_WRITE, code,
                               Utils::StringUtils::format(L"%ls %d", L"Ошибка программирования реквизита", attribute));
    }
    default:
        break;
    }
    const auto found = map.find(code);
    if (found != map.end())
        throw Utils::Exception(found->second->driverCode, code, found->second->text);
    throw Utils::Exception(LIBRVK_ERROR_UNKNOWN, code, Utils::StringUtils::format(L"%ls (%04Xh)", L"Неизвестная ошибка", code));
}

std::wstring networkErrorText_50(int code)
{
    static const TextMap map = mapOf(Orbek50ErrorTables::networkErrors, Orbek50ErrorTables::networkErrorsCount);
    return textOf(map, code);
}

std::wstring fnErrorText_50(int code)
{
    static const TextMap map = mapOf(Orbek50ErrorTables::fnErrors, Orbek50ErrorTables::fnErrorsCount);
    return textOf(map, code);
}

std::wstring ofdErrorText_50(int code)
{
    static const TextMap map = mapOf(Orbek50ErrorTables::ofdErrors, Orbek50ErrorTables::ofdErrorsCount);
    return textOf(map, code);
}

std::wstring transportErrorText_50(int code)
{
    static const TextMap map = mapOf(Orbek50ErrorTables::transportErrors, Orbek50ErrorTables::transportErrorsCount);
    return textOf(map, code);
}

}
