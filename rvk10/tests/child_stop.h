#pragma once

#include <chrono>
#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>

// Asks a helper process of a test (an emulator, a stand-in) to stop and waits for it, at most
// `grace`: one that has not ended by then is killed, so no test waits without an end for it.
inline void stopChildProcess(pid_t pid, std::chrono::milliseconds grace = std::chrono::seconds(10))
{
    ::kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + grace;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}
