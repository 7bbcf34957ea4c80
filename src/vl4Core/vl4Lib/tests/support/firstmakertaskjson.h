#pragma once

#include "devices/makers/orbek/taskjsonbuilder.h"

#include <memory>

// The first maker's converter (Orbek::TaskJsonBuilder) for the mock register
// and the test registers.
class FirstMakerTaskJson : public Orbek::TaskJsonBuilder
{
public:
    // Installed as the mock register's converter while it lives.
    static std::shared_ptr<FirstMakerTaskJson> install();
};
