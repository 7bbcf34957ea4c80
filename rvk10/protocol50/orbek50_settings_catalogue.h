#pragma once

#include <cstddef>

#include "fiscal_printer/kkt_parameter.h"

namespace Rvk10::FiscalPrinter::Orbek {

// The protocol 5.0 settings catalogue (data/orbek50_catalogue.tsv): for each model with a
// protocol 5.0 pair, its parameter table (captions and control kinds, ascending numbers) and
// the settings description text (JSON, 28 sections) that settings screens are built from.
class Orbek50SettingsCatalogue {
public:
    struct Model {
        int model;
        const KKTParameter *parameters;
        const char *description;
    };
    static const Model models[];
    static const std::size_t modelCount;

    // null for a model outside the catalogue.
    static const KKTParameter *parameters(int model);
    static const char *description(int model);
};

}
