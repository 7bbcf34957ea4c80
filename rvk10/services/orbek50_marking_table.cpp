#include "services/orbek50_marking_table.h"

#include "fiscal_printer/fiscal_printer.h"
#include "utils/checksums.h"
#include "utils/encodings.h"
#include "utils/logger.h"

namespace Rvk10::FiscalPrinter::Orbek {

std::uint32_t MarkingTable::crc32(const Utils::CmdBuf &code)
{
    return Utils::crc32(code.constData(), static_cast<int>(code.size()), 0xFFFFFFFFu);
}

void MarkingTable::append(const MarkingCode &code)
{
    m_current = code;
}

void MarkingTable::accept(int result)
{
    m_current.validationResult = result;
    m_codes[crc32(m_current.code)] = m_current;
    resetCurrentMarkingCode();
}

void MarkingTable::resetCurrentMarkingCode()
{
    m_current = MarkingCode();
}

bool MarkingTable::contain(const Utils::CmdBuf &code) const
{
    return m_codes.count(crc32(code)) != 0;
}

const MarkingCode *MarkingTable::find(const Utils::CmdBuf &code) const
{
    const auto entry = m_codes.find(crc32(code));
    return entry == m_codes.end() ? nullptr : &entry->second;
}

MarkingCode &MarkingTable::at(const Utils::CmdBuf &code)
{
    return m_codes.at(crc32(code));
}

void MarkingTable::clear()
{
    if (m_codes.empty())
        return;
    Logger::instance()->info(FiscalPrinter::TAG, L"Очистка таблицы КМ");
    m_codes.clear();
    resetCurrentMarkingCode();
}

void MarkingTable::updateSerialNumber(const std::wstring &serial)
{
    if (serial == m_serialNumber)
        return;
    m_serialNumber = serial;
    clear();
}

void MarkingTable::logTable() const
{
    Logger *log = Logger::instance();
    log->info(FiscalPrinter::TAG, L"Чтение таблицы КМ (%d элементов)", static_cast<int>(m_codes.size()));
    int number = 0;
    for (const auto &[key, entry] : m_codes)
        log->info(FiscalPrinter::TAG, L"%d. [CRC = 0x%08X, 2106 = %d] %ls", ++number, key, entry.validationResult,
                  Utils::Encodings::to_wchar(entry.code.asCString(), Utils::Encodings::UTF8).c_str());
}

}
