#pragma once

#include "appcore/iservice.h"

// Weighing scales.
class IScaleService : public IService
{
    Q_OBJECT
public:
    using IService::IService;
};
