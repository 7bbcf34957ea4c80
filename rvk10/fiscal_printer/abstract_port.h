#pragma once

#include "librvk10.h"

namespace Rvk10::Ports {

// A byte port to a register; the ports themselves come with the transports.
class AbstractPort {
public:
    virtual ~AbstractPort() = default;
    virtual void open() = 0;
    virtual void close() = 0;
    virtual bool isOpened() const = 0;
    virtual librvk_port type() const = 0;
    virtual int subtype() const = 0;
};

}
