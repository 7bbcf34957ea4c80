#pragma once

#include "devices/kkt/fiscalparamsparser.h"

// An RR-Electro register's answer to a receipt: the same "fiscalParams" as
// the first maker's registers, of which a document number or fiscal sign of
// a wrong form (garbage from a spoiled answer) reads as unknown: 0 and an
// empty sign.
class RRElectroAnswereParser : public Kkt::FiscalParamsParser
{
public:
    KktFiscalResult parse(const QJsonObject& answer) override;
};
