#pragma once

#include "appcore/iservice.h"

#include <QString>

// The cash drawers of the registers and printers.
class ICashdrawService : public IService
{
    Q_OBJECT
public:
    using IService::IService;

    // Opens the drawer of the register with the uuid; no answer (a failure
    // is logged).
    virtual void open(const QString& uuid) = 0;
};
