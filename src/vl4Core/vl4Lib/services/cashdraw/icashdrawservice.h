#pragma once

#include "appcore/iservice.h"

// The cash drawer.
class ICashdrawService : public IService
{
    Q_OBJECT
public:
    using IService::IService;
};
