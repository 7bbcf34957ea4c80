#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fiscal_printer/report/abstract_report.h"

namespace Rvk10::Utils {
class Property;
}

namespace Rvk10::FiscalPrinter {

class FiscalPrinter;

// The device's settings read one by one from its parameter table (records type 10); needs
// no device code of its own.
class SettingsReport : public AbstractReport {
public:
    struct SettingItem {
        int id;
        std::wstring name;
        int type;  // 0 number or list, 1 text, 2 flag
        std::unique_ptr<Utils::Property> value;
    };

    explicit SettingsReport(FiscalPrinter *device) : m_device(device) {}
    ~SettingsReport() override;

    void beginReport(Utils::Properties &out) override;
    void nextRecord(Utils::Properties &out) override;
    void endReport() override;

private:
    FiscalPrinter *m_device;
    std::vector<SettingItem> m_items;
    std::size_t m_cursor = 0;
};

}
