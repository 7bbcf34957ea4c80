#pragma once

#include "appcore/iservice.h"

namespace Kkt {

// The fiscal register service as flows and other services see it.
class AbstractService : public IService
{
    Q_OBJECT
public:
    using IService::IService;
};

} // namespace Kkt
