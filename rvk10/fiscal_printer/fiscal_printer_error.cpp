#include "fiscal_printer/fiscal_printer_error.h"

#include <map>

#include "utils/exception.h"

namespace Rvk10::FiscalPrinter {

namespace {

const std::map<int, std::wstring> &errorTexts()
{
    static const std::map<int, std::wstring> texts = [] {
        std::map<int, std::wstring> map;
        for (std::size_t i = 0; i < FiscalPrinterError::tableSize; ++i)
            map[FiscalPrinterError::table[i].code] = FiscalPrinterError::table[i].text;
        return map;
    }();
    return texts;
}

}

FiscalPrinterError::FiscalPrinterError() : m_code(0), m_text(L"Ошибок нет") {}

FiscalPrinterError::FiscalPrinterError(int code) : m_code(code) {}

FiscalPrinterError::FiscalPrinterError(const Utils::Exception &e) : m_code(e.code()), m_text(e.description()) {}

void FiscalPrinterError::init(int code, const std::wstring &description)
{
    m_code = code;
    m_text = description;
}

void FiscalPrinterError::init(const Utils::Exception &e)
{
    init(e.code(), e.description());
}

std::wstring FiscalPrinterError::description() const
{
    return m_text.empty() ? tableText(m_code) : m_text;
}

void FiscalPrinterError::reset()
{
    m_code = 0;
    m_text.clear();
}

std::wstring FiscalPrinterError::tableText(int code)
{
    const auto &texts = errorTexts();
    const auto found = texts.find(code);
    return found == texts.end() ? std::wstring(L"Неизвестная ошибка") : found->second;
}

}
