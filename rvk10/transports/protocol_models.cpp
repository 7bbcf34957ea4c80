#include "transports/protocol_models.h"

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
