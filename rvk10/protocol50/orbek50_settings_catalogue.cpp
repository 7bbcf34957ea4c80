#include "protocol50/orbek50_settings_catalogue.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

const Orbek50SettingsCatalogue::Model *catalogueModel(int model)
{
    for (std::size_t i = 0; i < Orbek50SettingsCatalogue::modelCount; ++i)
        if (Orbek50SettingsCatalogue::models[i].model == model)
            return &Orbek50SettingsCatalogue::models[i];
    return nullptr;
}

}

const KKTParameter *Orbek50SettingsCatalogue::parameters(int model)
{
    const Model *row = catalogueModel(model);
    return row ? row->parameters : nullptr;
}

const char *Orbek50SettingsCatalogue::description(int model)
{
    const Model *row = catalogueModel(model);
    return row ? row->description : nullptr;
}

}
