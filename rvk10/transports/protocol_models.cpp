#include "transports/protocol_models.h"

#include "protocol50/orbek50_settings_catalogue.h"

#include <map>
#include <mutex>

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

struct Descriptions {
    std::mutex mutex;
    std::map<int, FiscalPrinterDescription> rows;
};

Descriptions &descriptions()
{
    static Descriptions table;
    return table;
}

}

FiscalPrinterDescription ProtocolModels::describe(int model)
{
    Descriptions &table = descriptions();
    std::lock_guard<std::mutex> guard(table.mutex);
    if (table.rows.empty())
        for (std::size_t i = 0; i < rowCount; ++i)
            table.rows[rows[i].model].model = rows[i].model;
    FiscalPrinterDescription &row = table.rows[model];
    row.model = model;
    // The protocol 5.0 pair comes from the device's settings catalogue.
    row.params50 = Orbek50SettingsCatalogue::parameters(model);
    row.settingsDescription50 = Orbek50SettingsCatalogue::description(model);
    return row;
}

int ProtocolModels::ecrModelToDriver(int code)
{
    static const std::map<int, bool> known = [] {
        std::map<int, bool> codes;
        for (std::size_t i = 0; i < rowCount; ++i)
            if (rows[i].model != 0)
                codes[rows[i].model] = true;
        return codes;
    }();
    return known.count(code) ? code : 0;
}

}
