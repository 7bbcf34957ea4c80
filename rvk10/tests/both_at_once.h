#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <utility>

// Runs two calls on two threads of their own, let go together, and returns once both have
// returned. A call still running after a minute is taken for hung (a deadlock): the program
// ends there with a message, as no test could go on past it.
template <class First, class Second>
void callBothAtOnce(First first, Second second)
{
    std::promise<void> go;
    const std::shared_future<void> released = go.get_future().share();
    auto one = std::async(std::launch::async, [released, first = std::move(first)]() mutable {
        released.wait();
        first();
    });
    auto other = std::async(std::launch::async, [released, second = std::move(second)]() mutable {
        released.wait();
        second();
    });
    go.set_value();
    for (std::future<void> *call : {&one, &other}) {
        if (call->wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
            std::fprintf(stderr, "Two calls made at once have not both returned after a minute\n");
            std::fflush(stderr);
            std::abort();
        }
        call->get();
    }
}
