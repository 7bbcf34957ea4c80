#pragma once

#include "devices/kkt/kktfiscalresult.h"

#include <QJsonObject>

// Turns a register family's answer to a sale into the receipt's fiscal data.
class IKktAnswereParser
{
public:
    virtual ~IKktAnswereParser() = default;
    virtual KktFiscalResult parse(const QJsonObject& answer) = 0;
};
