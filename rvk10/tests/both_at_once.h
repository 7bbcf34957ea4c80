#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <utility>

// What a call running on another thread returned; a call still running after a minute is taken
// for hung (a deadlock, or a wait that nothing ends): the program ends there with `what`, as no
// test could go on past it.
template <class T>
T returnedWithinAMinute(std::future<T> &call, const char *what)
{
    if (call.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
        std::fprintf(stderr, "%s\n", what);
        std::fflush(stderr);
        std::abort();
    }
    return call.get();
}

// Runs two calls on two threads of their own, let go together, and returns once both have
// returned (within a minute each, see returnedWithinAMinute).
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
    for (std::future<void> *call : {&one, &other})
        returnedWithinAMinute(*call, "Two calls made at once have not both returned after a minute");
}
