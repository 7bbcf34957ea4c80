#pragma once

#include "appcore/iservice.h"

// Alcohol documents of the EGAIS state system.
class IDocsInBoxEgaisService : public IService
{
    Q_OBJECT
public:
    using IService::IService;
};
