#pragma once

#include <chrono>
#include <future>
#include <gtest/gtest.h>

#include "librvk10.h"

// librvk_close may come from another thread at any moment of an open. Each round opens the
// handle on another thread and closes it here over and over until that open has returned (done
// or failed); every close succeeds and the handle ends each round closed.
inline void closeOverAndOverWhileItOpens(void *handle, int rounds)
{
    for (int round = 0; round < rounds; ++round) {
        auto opening = std::async(std::launch::async, [&] { return librvk_open(handle); });
        int closes = 0;
        do {
            EXPECT_EQ(librvk_close(handle), 0);
            ++closes;
        } while (opening.wait_for(std::chrono::seconds(0)) != std::future_status::ready);
        const int opened = opening.get();
        EXPECT_TRUE(opened == 0 || opened == -1) << "round " << round;
        EXPECT_EQ(librvk_close(handle), 0);
        EXPECT_EQ(librvk_is_opened(handle), 0) << "round " << round << " after " << closes << " closes";
    }
}
