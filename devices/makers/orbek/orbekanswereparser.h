#pragma once

#include "devices/kkt/fiscalparamsparser.h"

// The first maker's answer to a receipt (its "fiscalParams").
class OrbekAnswereParser : public Kkt::FiscalParamsParser
{
};
