#pragma once

#include "appcore/iservice.h"

// Fiscal documents (receipts, corrections) on the registers.
class IFiscalKktService : public IService
{
    Q_OBJECT
public:
    using IService::IService;
};
