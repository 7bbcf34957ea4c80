#pragma once

#include "appcore/iservice.h"

// Card-payment terminals (acquiring).
class IAcquiringService : public IService
{
    Q_OBJECT
public:
    using IService::IService;
};
