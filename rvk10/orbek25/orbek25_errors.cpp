#include "orbek25/orbek25_errors.h"

#include <map>

#include "fiscal_printer/fiscal_printer.h"
#include "fiscal_printer/transport_exceptions.h"
#include "librvk10_constants.h"
#include "utils/exception.h"
#include "utils/logger.h"
#include "utils/string_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

// Built once, on first use (a function-local static is initialised once even when two
// devices convert at the same time).
const std::map<int, int> &conversion()
{
    static const std::map<int, int> map = [] {
        std::map<int, int> built;
        for (std::size_t i = 0; i < Orbek25ErrorTables::errorCount; ++i)
            built.emplace(Orbek25ErrorTables::errors[i].deviceCode, Orbek25ErrorTables::errors[i].driverCode);
        return built;
    }();
    return map;
}

std::map<int, std::wstring> textMap(const Orbek25ErrorTables::Text *rows, std::size_t count)
{
    std::map<int, std::wstring> map;
    for (std::size_t i = 0; i < count; ++i)
        map.emplace(rows[i].code, rows[i].text);
    return map;
}

std::wstring lookUp(const std::map<int, std::wstring> &map, int code)
{
    if (code == 0)
        return L"Ошибок нет";
    const auto found = map.find(code);
    return found != map.end() ? found->second : L"Неизвестная ошибка";
}

}

void convertAndThrowError(int code)
{
    if (code == 0)
        return;
    Logger::instance()->error(FiscalPrinter::TAG, L"Код ошибки ККТ - %04Xh", code);
    if (code == 0xEE)
        throw NeedReadExtraInfoException();
    const auto &map = conversion();
    const auto found = map.find(code);
    if (found != map.end())
        throw Utils::Exception(found->second, code, L"");
    throw Utils::Exception(LIBRVK_ERROR_UNKNOWN, code, Utils::StringUtils::format(L"%ls (%04Xh)", L"Неизвестная ошибка", code));
}

std::wstring networkErrorText(int code)
{
    static const auto map = textMap(Orbek25ErrorTables::networkErrors, Orbek25ErrorTables::networkErrorsCount);
    return lookUp(map, code);
}

std::wstring fnErrorText(int code)
{
    static const auto map = textMap(Orbek25ErrorTables::fnErrors, Orbek25ErrorTables::fnErrorsCount);
    return lookUp(map, code);
}

std::wstring ofdErrorText(int code)
{
    static const auto map = textMap(Orbek25ErrorTables::ofdErrors, Orbek25ErrorTables::ofdErrorsCount);
    return lookUp(map, code);
}

}
