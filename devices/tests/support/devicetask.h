#pragma once

#include "eventloop.h"

#include "devices/kkt/idevice.h"

#include <gtest/gtest.h>

// Queues the task on the device as the fiscal register service does and
// waits for its answer (an empty answer, and a failed expectation, when none
// comes).
inline Kkt::IDevice::PromiseAnswer run(Kkt::IDevice& device, const QSharedPointer<Kkt::ITask>& task)
{
    const QFuture<Kkt::IDevice::PromiseAnswer> future = device.addTask(task, false);
    EXPECT_TRUE(waitFor(future, 60000));
    return future.isFinished() && future.resultCount() > 0 ? future.result() : Kkt::IDevice::PromiseAnswer{};
}
