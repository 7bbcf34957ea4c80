#include "fiscal_printer/fiscal_printer.h"

namespace Rvk10::FiscalPrinter {

const char *const FiscalPrinter::TAG = "FiscalPrinter";

FiscalPrinter::FiscalPrinter(const Settings &settings) : m_settings(settings) {}

FiscalPrinter::~FiscalPrinter() = default;

bool FiscalPrinter::validateMergePositionsSupport(std::wstring &, bool)
{
    return false;
}

void FiscalPrinter::checkMergePositionsSupport() {}

void FiscalPrinter::getStateForAssistant(bool &, bool &) {}

void FiscalPrinter::methodCallBegins() {}

void FiscalPrinter::methodCallEnds() {}

Orbek::MarkingTable FiscalPrinter::markingTable()
{
    return m_markingTable;
}

void FiscalPrinter::setMarkingTable(const Orbek::MarkingTable &table)
{
    m_markingTable = table;
}

std::wstring FiscalPrinter::errorRecommendation() const
{
    std::lock_guard<std::mutex> guard(m_recommendationMutex);
    return m_errorRecommendation;
}

void FiscalPrinter::setErrorRecommendation(const std::wstring &text)
{
    std::lock_guard<std::mutex> guard(m_recommendationMutex);
    m_errorRecommendation = text;
}

Monitoring::DeviceSettings FiscalPrinter::getMonitoringDeviceSettings()
{
    return Monitoring::DeviceSettings();
}

void FiscalPrinter::readOutputPropertyEvent(int) {}

}
