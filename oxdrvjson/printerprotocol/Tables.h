#pragma once
// The register's settings tables, one cell at a time: the structure of each
// table and field is asked once per device context and kept; cell values are
// never cached.

#include "io/Encodings.h"
#include "printerprotocol/DeviceContext.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace oxdrv {

class HaldenFiscalPrinter;

struct FiscalPrinterTable {
    std::uint8_t number = 0;
    std::string name;
    std::uint8_t fieldCount = 0;
    std::uint16_t rowCount = 0;
};

struct LazyTable {
    FiscalPrinterTable table;
    bool loaded = false;
};

struct FiscalPrinterTableField {
    std::uint8_t table = 0;
    std::uint8_t field = 0;
    std::string name;
    std::uint8_t type = 0; // 0 binary, otherwise text
    std::uint8_t size = 0;
    std::uint64_t min = 0;
    std::uint64_t max = 0;
    bool isNumber() const { return type == 0; }
};

// Fields of the fiscal-storage table.
enum class FSTableField : std::uint8_t { SerialNumber = 4, Text7 = 7, Text9 = 9, Text10 = 10, Text14 = 14 };

class Tables {
public:
    explicit Tables(HaldenFiscalPrinter& context);

    FiscalPrinterTable table(std::uint8_t number) const;
    const FiscalPrinterTableField& tableField(std::uint8_t table, std::uint8_t field) const;
    template <class T>
    T getTableFieldValue(std::uint8_t table, std::uint16_t row, std::uint8_t field, DeviceContext::ExecMode mode) const;
    void setTableFieldValue(std::uint8_t table, std::uint16_t row, std::uint8_t field, std::uint64_t value,
                            DeviceContext::ExecMode mode) const;
    void setTableFieldValue(std::uint8_t table, std::uint16_t row, std::uint8_t field, const oxtools::cp1251_string& value,
                            DeviceContext::ExecMode mode) const;
    std::vector<FiscalPrinterTableField> getFsTableTagFields(FSTableField field) const;
    std::string getFsTableTagValue(FSTableField field, DeviceContext::ExecMode mode) const;

private:
    oxtools::cp1251_string readCell(std::uint8_t table, std::uint16_t row, std::uint8_t field,
                                    DeviceContext::ExecMode mode, std::uint32_t& number, bool& isNumber) const;
    void linkCheck() const;

    HaldenFiscalPrinter& context_;
    mutable std::vector<LazyTable> tables_;
    mutable std::unordered_map<std::uint16_t, FiscalPrinterTableField> fields_;
    mutable std::recursive_mutex mutex_;
};

template <>
std::string Tables::getTableFieldValue<std::string>(std::uint8_t, std::uint16_t, std::uint8_t, DeviceContext::ExecMode) const;
template <>
unsigned long long Tables::getTableFieldValue<unsigned long long>(std::uint8_t, std::uint16_t, std::uint8_t,
                                                                  DeviceContext::ExecMode) const;

} // namespace oxdrv
