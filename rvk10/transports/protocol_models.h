#pragma once

#include <cstddef>

namespace Rvk10::FiscalPrinter {
struct KKTParameter;
}

namespace Rvk10::FiscalPrinter::Orbek {

// One row of the model description table: the model's parameter table and settings
// description text for protocol 2.x and for protocol 5.0 (absent entries are null).
struct FiscalPrinterDescription {
    int model = 0;
    const KKTParameter *params25 = nullptr;
    const char *settingsDescription25 = nullptr;
    const KKTParameter *params50 = nullptr;
    const char *settingsDescription50 = nullptr;
};

// The models the protocol detector describes (generated from rvk10/data/protocol_models.tsv).
struct ProtocolModels {
    struct Row {
        int model;
        bool protocol2x;
        bool protocol50;
    };
    static const Row rows[];
    static const std::size_t rowCount;

    // The description of a model; an all-null row for a model without one (such as 500).
    // The parameter tables and settings texts come with the device implementations.
    static FiscalPrinterDescription describe(int model);
    // A known device model code unchanged as the driver's model number, any other code 0.
    static int ecrModelToDriver(int code);
};

}
