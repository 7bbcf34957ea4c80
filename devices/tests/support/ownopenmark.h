#pragma once

#include "devices/kkt/idevice.h"

#include <gtest/gtest.h>

// What a device's mark of "a document of ours may be open on the register"
// (IDevice::ownOpenDocument) says.
struct OwnOpenMark
{
    bool sinceStart;
    bool leftOpen;
};

inline void expectOwnOpenMark(const Kkt::IDevice& device, OwnOpenMark mark)
{
    EXPECT_EQ(device.ownOpenDocument().sinceStart(), mark.sinceStart);
    EXPECT_EQ(device.ownOpenDocument().leftOpen(), mark.leftOpen);
    EXPECT_EQ(device.ownOpenDocument().mayBeOpen(), mark.sinceStart || mark.leftOpen);
}
