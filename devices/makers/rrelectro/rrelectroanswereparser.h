#pragma once

#include "devices/kkt/fiscalparamsparser.h"

// An RR-Electro register's answer to a receipt: the same "fiscalParams" as
// the first maker's registers.
class RRElectroAnswereParser : public Kkt::FiscalParamsParser
{
};
